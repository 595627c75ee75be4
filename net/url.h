// A small URL splitter: scheme://user:password@domain:port/path?query#fragment, each part
// optional, with defaults for the scheme and the port.
#pragma once

#include "runtime/object.h"

class c_Url : public Object {
public:
    String m__defaultScheme;
    int m__defaultPort = 0;
    String m__url;
    String m__scheme;
    String m__username;
    String m__password;
    String m__domain;
    int m__port = 0;
    String m__path;
    String m__query;
    String m__fragment;

    c_Url* m_new(String url, String defaultScheme, int defaultPort);
    int p_Set2(String url);
    // Path, then "?query" and "#fragment" when they are not empty.
    String p_FullPath();
    String p_Domain() { return m__domain; }
    int p_Port() { return m__port; }
};

// atoi of the low bytes of at most the first 63 characters: empty or non-numeric is 0,
// and a number past int's range stops at its end of the range instead of wrapping.
int qo_url_Atoi(const String& text);
// A URL's port text: qo_url_Atoi when it is digits only, else 0 (which no request uses).
int qo_url_Port(const String& text);
