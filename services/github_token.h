#pragma once
#include "services/url.h"

#include <string>
#include <string_view>

// The user's GitHub token, which lifts the API's rate limit for a user behind a shared address:
// sent to the REST API only, and never where it could be read on the way or taken elsewhere.

// The token of GITHUB_TOKEN, else GH_TOKEN, without surrounding blanks; empty when neither is set
// or the value couldn't be a header's.
std::string GitHubToken();
// Whether a token may travel to this host over this scheme: https, or loopback in the clear.
bool TokenMayGo(std::wstring_view host, bool secure);
// Whether a request that began at `origin` may carry the token to `target`, where redirects led
// it: only on the origin's own server (a redirect to another host never gets it), and by the rule
// above. API requests follow their redirects themselves for this, instead of leaving it to WinHTTP.
bool TokenMayFollow(const CrackedUrl& origin, const CrackedUrl& target);
