#pragma once
#include <string>

// The proxy that WinHTTP would use for a URL (the user's Internet settings: automatic detection,
// a configuration script, a fixed proxy; else the machine's WinHTTP proxy), as "http://host:port"
// for another program such as Git. Empty for a direct connection or a URL that isn't http(s).
std::wstring ProxyForUrl(const std::wstring& url);

// The proxy a WinHTTP proxy list gives for a scheme: "host:port", "http=a:1;https=b:2" (the entry
// for the scheme, else a plain one) or several separated by ';' or blanks (the first). Empty: none.
std::wstring ProxyFromList(const std::wstring& list, const std::wstring& scheme);
// Whether a host is exempt from the proxy by a bypass list ("<local>;*.corp;10.*").
bool BypassesProxy(const std::wstring& bypassList, const std::wstring& host);
// A proxy of a WinHTTP list as a URL: "http://" in front unless it names a scheme already; empty for
// one another program couldn't be given on a command line.
std::wstring ProxyUrl(const std::wstring& proxy);
