// The URL rules of the podcast code: which links may be played or fetched,
// resolving a feed's relative links, and the subscribe-link schemes other
// podcast apps hand out.
#pragma once

#include <string>
#include <string_view>

namespace harkwell {

// Whether a link may be played or fetched is net::IsHttpUrl (net/url.h).

// `reference` resolved against `base` the way a browser resolves a link
// (absolute references stay as they are). Empty when either is unusable.
std::string ResolveUrl(std::string_view base, std::string_view reference);

// Links written for podcast apps: "feed://host/x" and "itpc://", "pcast://"
// become "http://host/x"; "feed:https://host/x" becomes "https://host/x".
// Leading and trailing blanks are dropped; other text is returned as is.
std::string SubscribeLinkToHttp(std::string_view link);

// The URL without any "user:password@" part, for showing and logging.
std::string UrlWithoutCredentials(std::string_view url);

// The last segment of the URL's path without its extension, percent-escapes
// decoded ("http://h/My%20Show.mp3?x" gives "My Show"); empty when none.
std::string UrlFileStem(std::string_view url);

// The host (and port) of an http(s) URL, lower-cased; empty for anything else.
std::string UrlHost(std::string_view url);

}  // namespace harkwell
