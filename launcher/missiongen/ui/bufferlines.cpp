// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/missiongen/ui/bufferlines.h"

#include "platform/text.h"

#include <QPlainTextEdit>
#include <QTextDocument>

namespace missiongen {

// Converts between the text of an editor widget and a list of lines. Both directions treat a line
// end as closing a line, so a list written by setBufferLines, empty last lines included, is read
// back with the same number of lines.
Lines bufferLines(const QPlainTextEdit& editor)
{
    // The raw text: toPlainText() would turn non-breaking spaces into blanks.
    QString raw = editor.document()->toRawText();
    // Raw text marks block ends and soft breaks with Unicode separators; both become plain line
    // ends before splitting.
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    raw.replace(QChar::LineSeparator, QLatin1Char('\n'));
    const std::string text = platform::fromQt(raw);
    Lines lines;
    std::size_t start = 0;
    // "a\n\nb" gives a, an empty line and b; "a\n" gives only a, because start then equals the
    // size.
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void setBufferLines(QPlainTextEdit& editor, const Lines& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    editor.setPlainText(platform::toQt(text));
}

} // namespace missiongen
