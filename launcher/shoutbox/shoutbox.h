// SPDX-License-Identifier: GPL-3.0-or-later
// The shoutbox's requests: the message text sent to the posting script and the URLs of both
// requests. The board and the message sent are 8-bit text of the code page; the callers
// convert them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace launcher {

// The player name with every blank, '$', ',', '/', '<', '{' and '~' removed.
std::string shoutboxPlayerName(std::string_view playerName);
// "[" + filtered player name + "]:" + text.
std::string shoutboxMessage(std::string_view playerName, std::string_view text);
// Every byte but letters, digits, '-', '.', '_' and '~' as "%XX", so a value cannot end its
// parameter or add one ('&', '=', '#', '+', '%' and blanks are all encoded).
std::string percentEncodeQueryValue(std::string_view bytes);
// An http:// or https:// address with something after the scheme (letter case ignored).
bool isWebUrl(std::string_view url);
// The posting request: postUrl + "?nachricht=" + the encoded message ("&" when postUrl already
// has a query). No value when postUrl is not a web address (no shoutbox server configured).
std::optional<std::string> shoutboxPostRequest(std::string_view postUrl, std::string_view message);
// The board's text with CR LF and lone CR as line feeds, for a plain-text box.
std::string shoutboxBoardText(std::string_view body);

// Whether the board takes the place of "New Mission" (a file "shoutbox.on").
struct ShoutboxState {
    std::uint8_t shoutboxenabled = 0;
};

} // namespace launcher
