#pragma once
// URLs of the shared-server requests: percent-encoding of the access code and file names,
// the server file-name rule, and masking of the access code in traced URLs.
#include <string>

#include "common/AsciiText.h"  // PercentDecode

namespace talvo {

// RFC 3986 encoding: letters, digits, "-", ".", "_" and "~" stay, every other byte becomes %XX.
std::string PercentEncode(const std::string& text);

// The text after the last "/" (the whole name without one); empty when the name holds a
// backslash anywhere.
std::string ServerFileName(const std::string& name);

// The scheme, host and base path of the server from the host setting: "name[:port][/path]"
// is reached over plain HTTP, "https://name[:port][/path]" over HTTPS ("http://" may be
// written too; the scheme is matched ignoring case). Slashes that end the setting are
// dropped. Empty for another scheme or an empty host: no request is made then.
std::string ServerBaseUrl(const std::string& host);

// "<base>/index.php?code=C"; used for connect and upload. Empty when the host gives no base.
std::string IndexUrl(const std::string& host, const std::string& code);
std::string ListUrl(const std::string& indexUrl);
std::string CheckUrl(const std::string& indexUrl, const std::string& fileName);
std::string DeleteUrl(const std::string& indexUrl, const std::string& fileName);
// "<base>/C/N"; a plain GET of the stored file. Empty when the host gives no base.
std::string DownloadUrl(const std::string& host, const std::string& code, const std::string& fileName);

// The text with every occurrence of the access code (as given and percent-encoded)
// replaced by "****", for traces.
std::string MaskAccessCode(const std::string& text, const std::string& code);

}  // namespace talvo
