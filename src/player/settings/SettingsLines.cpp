/*
 * Reads character by character straight from the device, whose position is the only state kept
 * between calls.
 */
#include "SettingsLines.h"

#include <QIODevice>

SettingsLineReader::SettingsLineReader(QIODevice& device)
    : m_device(device)
{
}

std::optional<QByteArray> SettingsLineReader::nextLine()
{
    QByteArray line;
    char c = 0;
    if (!m_device.getChar(&c))
        return std::nullopt;
    do {
        if (c == '\r') {
            char next = 0;
            // Only peeked at, so any other character stays for the next line.
            if (m_device.peek(&next, 1) == 1 && next == '\n')
                m_device.getChar(&next);
            return line;
        }
        line.append(c);
    } while (m_device.getChar(&c));
    return line;
}
