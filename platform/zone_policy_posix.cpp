// Zone check without a system security manager: silent logon only for hosts of the local
// machine zone (localhost, *.localhost, 127.0.0.0/8 in dotted form, ::1) and of the intranet
// zone (single-label names). Every other host, numeric forms that only look like a name
// included, is in the internet zone and refused.
#include "platform/zone_policy.h"

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool IsHexDigit(char16_t c) {
    return IsDigit(c) || (AsciiLower(c) >= u'a' && AsciiLower(c) <= u'f');
}
bool IsLetter(char16_t c) {
    return AsciiLower(c) >= u'a' && AsciiLower(c) <= u'z';
}

// The host of "scheme://user:password@host:port/path": after "//" and any user part, up to
// a port, path, query or fragment. A URL without "//" has no host.
WideView HostOf(WideView url) {
    const std::size_t slashes = url.find(u"//");
    if (slashes == WideView::npos) {
        return WideView();
    }
    WideView authority = url.substr(slashes + 2);
    authority = authority.substr(0, authority.find_first_of(u"/?#"));
    const std::size_t at = authority.rfind(u'@');
    if (at != WideView::npos) {
        authority = authority.substr(at + 1);
    }
    if (authority.size() > 0 && authority[0] == u'[') {
        const std::size_t close = authority.find(u']');
        return close == WideView::npos ? WideView() : authority.substr(0, close + 1);
    }
    return authority.substr(0, authority.find(u':'));
}

bool EndsWithIgnoringCase(WideView text, WideView tail) {
    return text.size() >= tail.size() &&
           EqualsIgnoringAsciiCase(text.substr(text.size() - tail.size()), tail);
}

// Four decimal parts of 0-255 each, the first 127.
bool IsLoopbackDottedQuad(WideView host) {
    unsigned parts[4] = {};
    std::size_t part = 0, digits = 0;
    for (const char16_t c : host) {
        if (c == u'.') {
            if (digits == 0 || ++part == 4) {
                return false;
            }
            digits = 0;
        } else if (IsDigit(c) && digits < 3) {
            parts[part] = parts[part] * 10 + (c - u'0');
            ++digits;
        } else {
            return false;
        }
    }
    return part == 3 && digits > 0 && parts[0] == 127 && parts[1] <= 255 && parts[2] <= 255 &&
           parts[3] <= 255;
}

bool IsLocalMachine(WideView host) {
    if (!host.empty() && host.back() == u'.') {
        host.remove_suffix(1);
    }
    return EqualsIgnoringAsciiCase(host, u"localhost") ||
           EndsWithIgnoringCase(host, u".localhost") || IsLoopbackDottedQuad(host) ||
           host == u"::1" || host == u"[::1]";
}

// A single-label name of letters, digits, "-" and "_" that is not a number in one of the
// forms address parsers accept (decimal, octal, 0x hexadecimal).
bool IsIntranetName(WideView host) {
    bool letter = false;
    for (const char16_t c : host) {
        if (!IsLetter(c) && !IsDigit(c) && c != u'-' && c != u'_') {
            return false;
        }
        letter = letter || IsLetter(c);
    }
    if (host.size() > 2 && host[0] == u'0' && AsciiLower(host[1]) == u'x') {
        for (const char16_t c : host.substr(2)) {
            if (!IsHexDigit(c)) {
                return true;
            }
        }
        return false;
    }
    return letter;
}

}  // namespace

bool QueryUrlCredentialsPolicy(const char16_t* url, std::uint32_t& policy) {
    if (url == nullptr) {
        return false;
    }
    const WideView host = HostOf(WideViewOf(url));
    policy = (IsLocalMachine(host) || IsIntranetName(host)) ? kUrlPolicyCredentialsSilentLogonOk
                                                            : kUrlPolicyCredentialsAnonymousOnly;
    return true;
}
