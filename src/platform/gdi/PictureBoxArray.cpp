/*
 * Keeps picture boxes by index, with element 0 supplied from outside as the model that load copies
 * to make further boxes. Entries are guarded pointers, so a box that Qt has already destroyed
 * counts as missing, and lookups check for that.
 */
#include "PictureBoxArray.h"

#include "PictureBox.h"

#include <stdexcept>

PictureBoxArray::PictureBoxArray(PictureBox* element0)
{
    m_elements.emplace(std::int16_t(0), element0);
}

PictureBoxArray::~PictureBoxArray()
{
    // A box its parent destroyed first has left a null pointer here, and deleting null does
    // nothing.
    for (auto& [index, element] : m_elements)
        if (index != 0)
            delete element.data();
}

bool PictureBoxArray::contains(std::int16_t index) const
{
    const auto found = m_elements.find(index);
    return found != m_elements.end() && found->second;
}

PictureBox& PictureBoxArray::operator[](std::int16_t index) const
{
    if (!contains(index))
        throw std::out_of_range("control array element does not exist");
    return *m_elements.at(index);
}

PictureBox& PictureBoxArray::load(std::int16_t index)
{
    if (index < 0 || contains(index))
        throw std::invalid_argument("control array element already loaded or index negative");
    const PictureBox& model = (*this)[0];
    auto* element = new PictureBox(model.parentWidget());
    element->hide();
    element->setFont(model.font());
    element->setPalette(model.palette());
    element->setBorderStyle(model.hasBorder());
    element->setScaleMode(model.scaleMode());
    element->setForeColor(model.foreColor());
    element->setOuterPixels(model.outerPixels());
    element->setBackColor(model.backColor());
    element->setPicture(model.picture());
    // Assignment, not emplace: the index may still hold the null entry of a destroyed box.
    m_elements[index] = element;
    return *element;
}
