// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/cmdline.h"

namespace platform {

// Cuts a command line into arguments in one pass from left to right. The outer loop skips
// separators and begins an argument, the inner one collects its characters. A run of backslashes
// is counted whole before anything is added, because its meaning depends on whether a quote
// follows. An unclosed quote reaches to the end of the text, and "" on its own gives an empty
// argument.
std::vector<std::string> splitWindowsCommandLine(std::string_view text)
{
    std::vector<std::string> args;
    std::size_t i = 0;
    const std::size_t n = text.size();
    for (;;) {
        while (i < n && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        bool quoted = false;
        while (i < n) {
            char c = text[i];
            if (!quoted && (c == ' ' || c == '\t'))
                break;
            if (c == '\\') {
                std::size_t count = 0;
                while (i < n && text[i] == '\\') {
                    ++count;
                    ++i;
                }
                if (i < n && text[i] == '"') {
                    // Three backslashes and a quote give one backslash and a literal quote: 3 / 2
                    // is 1, and the odd one escapes the quote.
                    arg.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        arg.push_back('"');
                        ++i;
                    }
                    // an even count leaves the quote to be handled as a delimiter
                } else {
                    arg.append(count, '\\');
                }
                continue;
            }
            if (c == '"') {
                if (quoted && i + 1 < n && text[i + 1] == '"') {
                    arg.push_back('"');
                    i += 2;
                    continue;
                }
                // A quote does not end the argument, so a"b c"d becomes the single argument ab cd.
                quoted = !quoted;
                ++i;
                continue;
            }
            arg.push_back(c);
            ++i;
        }
        args.push_back(std::move(arg));
    }
    return args;
}

} // namespace platform
