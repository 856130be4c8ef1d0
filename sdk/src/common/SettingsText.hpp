#pragma once
#ifndef CRATEFALL_SDK_INTERNALS
#error                                                                                                       \
    "sdk/src/common/SettingsText.hpp is internal to the SDKs; include a public header under sdk/include/sdk/ instead"
#endif
// The small settings language the stand-in SDKs share: "key=value" items separated by commas or
// line breaks, '#' starting a comment, blanks around keys and values ignored. The same text comes
// from a command-line flag or from a file in the data folder.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace sdk::common {

/// The largest settings file read; a few dozen lines is what one holds.
inline constexpr size_t MaxSettingsFileBytes = 64 * 1024;

/// Calls `apply(item, key, value)` for every item of `text`, in order; `item` is the item as messages
/// show it (control characters escaped, cut when long). `what` names the settings in messages
/// ("ad setting"). Throws std::invalid_argument for an item without '='.
void ForEachSetting(
    std::string_view text, std::string_view what,
    const std::function<void(std::string_view item, std::string_view key, std::string_view value)>& apply);
/// `value` as a finite number from `lo` to `hi`; throws std::invalid_argument naming `item` otherwise.
double SettingNumber(std::string_view what, std::string_view item, std::string_view value, double lo,
                     double hi);
/// `s` without blanks, tabs and carriage returns at either end.
std::string_view TrimBlanks(std::string_view s);
/// Passes the whole text of the settings file at `path` to `apply`. A missing file changes nothing and
/// answers true. When the path holds something other than a regular file of at most
/// MaxSettingsFileBytes (a folder, a pipe, a device, a looping link), or `apply` refuses the text
/// (std::invalid_argument), `error` names the file and the fault and the answer is false.
bool ApplySettingsFile(const std::string& path, std::string& error,
                       const std::function<void(std::string_view text)>& apply);

} // namespace sdk::common
