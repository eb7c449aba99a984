#pragma once

#include <QPointer>

#include <cstdint>
#include <map>

class PictureBox;

// A control array of picture boxes. Element 0 is placed by the caller and
// belongs to its parent; an element loaded at run time lies on the same
// parent, takes element 0's properties, starts hidden, and lives as long as
// the array.
class PictureBoxArray {
public:
    explicit PictureBoxArray(PictureBox* element0);
    ~PictureBoxArray();
    PictureBoxArray(const PictureBoxArray&) = delete;
    PictureBoxArray& operator=(const PictureBoxArray&) = delete;

    // Throws std::out_of_range for an index that has no element.
    PictureBox& operator[](std::int16_t index) const;
    bool contains(std::int16_t index) const;

    // Throws std::invalid_argument for a negative index or one already loaded.
    PictureBox& load(std::int16_t index);

private:
    std::map<std::int16_t, QPointer<PictureBox>> m_elements;
};
