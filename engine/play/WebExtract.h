// SPDX-License-Identifier: GPL-3.0-or-later
// The work of the extract-from-web-site action: fetch a page with an HTTP GET and take all of it, the text of
// elements selected by an element path, or the matches of a regular expression.
//
// Only "http" and "https" addresses are fetched: an address built from a variable must not read local files or
// reach other schemes. Threads: any; the fetch blocks the calling thread for the request (the process-wide
// proxy and time-outs apply) and does not run its event loop.
#pragma once

#include "model/net/HttpTransport.h"

#include <QString>

#include <cstdint>

namespace qv {

/// How the page is reduced. Stored in macro files (fParam1 of the action): never renumber.
enum class TWebExtraction : std::int32_t {
    WholePage = 0,
    ElementPath = 1,
    RegularExpression = 2,
};

struct WebExtractRequest {
    QString url;
    std::int32_t extraction = 0; ///< a TWebExtraction value; others take the whole page
    QString expression;          ///< the element path or the pattern
    bool allMatches = false;
    QString separator;           ///< between several matches
};

struct WebExtractOutcome {
    bool store = false; ///< the value goes into the result variable; false: the variable stays as it was
    QString value;
    QString error;      ///< why nothing was fetched (refused address, server or network error); else empty
};

/// The value that `page` gives for the request's extraction: nothing to store for an empty page or an empty
/// pattern; the whole page; ExtractHTMLByPath; or the regular expression (case-sensitive, "^" and "$" at the
/// ends of the page only): every match joined by the separator (added before a match once the result is not
/// empty) or the first match, empty without a match. An invalid pattern stores nothing and says why.
[[nodiscard]] WebExtractOutcome ExtractFromPage(const QString& page, const WebExtractRequest& request);

/// True for an address with the scheme "http" or "https" (letter case ignored, blanks around it ignored).
[[nodiscard]] bool IsWebAddress(const QString& url);

/// Fetches the request's page (HttpGetText) and extracts from it. A refused address sends nothing; a failed
/// request or an empty answer stores nothing, the failure with its message.
[[nodiscard]] WebExtractOutcome RunWebExtract(const WebExtractRequest& request,
                                              const net::CancelToken* cancel = nullptr);

} // namespace qv
