#pragma once

#include <QByteArray>

#include <optional>

class QIODevice;

// Reads the settings file one line at a time, as bytes in the system's narrow
// encoding. A line ends at CR LF or at a lone CR, and the ending is not part
// of it; the last line may lack its ending. A line feed without a CR before it
// is an ordinary character of the line.
class SettingsLineReader {
public:
    explicit SettingsLineReader(QIODevice& device);

    // The next line, or nothing once the file has ended.
    std::optional<QByteArray> nextLine();

private:
    QIODevice& m_device;
};
