// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/play/WebExtract.h"

#include "model/HtmlPathExtract.h"
#include "model/net/Internet.h"

#include <QRegularExpression>
#include <QUrl>

namespace qv {

namespace {

// Sets the store flag even for an empty value, so an extraction that finds nothing still counts as
// a result to store.
WebExtractOutcome stored(const QString& value)
{
    WebExtractOutcome out;
    out.store = true;
    out.value = value;
    return out;
}

WebExtractOutcome failed(const QString& error)
{
    WebExtractOutcome out;
    out.error = error;
    return out;
}

} // namespace

// An empty page or an empty pattern returns a default outcome, with neither a value nor an error
// filled in here.
WebExtractOutcome ExtractFromPage(const QString& page, const WebExtractRequest& request)
{
    if (page.isEmpty())
        return {};
    switch (static_cast<TWebExtraction>(request.extraction)) {
    case TWebExtraction::ElementPath:
        return stored(ExtractHTMLByPath(page, request.expression, request.allMatches, request.separator));
    case TWebExtraction::RegularExpression: {
        if (request.expression.isEmpty())
            return {};
        const QRegularExpression re(request.expression);
        // The pattern is checked before matching, so a malformed one is reported with the regex
        // engine's message instead of looking like a page without matches.
        if (!re.isValid())
            return failed(QStringLiteral("Invalid regular expression: %1").arg(re.errorString()));
        // Group 0 is the whole match, so capture groups in the pattern don't narrow the value.
        // Without a match it is an empty string, which is still stored.
        if (!request.allMatches)
            return stored(re.match(page).captured(0));
        QString result;
        for (auto it = re.globalMatch(page); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (!result.isEmpty())
                result += request.separator;
            result += m.captured(0);
        }
        return stored(result);
    }
    case TWebExtraction::WholePage:
    default:
        return stored(page);
    }
}

// Looks only at the scheme, after trimming and without regard to case. An address without a
// scheme, such as "example/page", is refused.
bool IsWebAddress(const QString& url)
{
    const QString scheme = QUrl(url.trimmed()).scheme();
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

WebExtractOutcome RunWebExtract(const WebExtractRequest& request, const net::CancelToken* cancel)
{
    if (!IsWebAddress(request.url))
        return failed(QStringLiteral("Unsupported URL: %1").arg(request.url));
    // Cleared before the request so that an error read afterwards cannot be left over from an
    // earlier one. An empty response is treated as a failure and carries whatever error text is
    // then set.
    SetLastHttpError({});
    const QString page = HttpGetText(request.url.trimmed(), cancel);
    if (page.isEmpty())
        return failed(LastHttpError());
    return ExtractFromPage(page, request);
}

} // namespace qv
