// SPDX-License-Identifier: GPL-3.0-or-later
// The addresses of the maker's web pages and the help hook through which the action editors open the
// documentation. Language id 7 (German) selects the German paths; every other language the English ones.
// Main thread only.
#pragma once

#include <QString>

#include <functional>

class QObject;

namespace qv {

/// The sites behind the page addresses. Always https: the program opens nothing else from here.
inline constexpr QLatin1String kProductSite("https://www.quorvel.app");
inline constexpr QLatin1String kSiblingSite("https://www.lexiburst.app");
inline constexpr QLatin1String kPrivacySiteEnglish("https://privacy.quorvel.app");
inline constexpr QLatin1String kPrivacySiteGerman("https://datenschutz.quorvel.app");
/// The product's pages on two social networks and the address that takes the users' feedback.
inline constexpr QLatin1String kFacebookPage("https://www.facebook.com/quorvel");
inline constexpr QLatin1String kTwitterPage("https://twitter.com/quorvel");
inline constexpr QLatin1String kFeedbackAddress("mailto:feedback@quorvel.app");
/// The documentation's version part of its addresses ("/docs/05").
inline constexpr int kDocsVersion = 5;
/// The language id whose pages are German.
inline constexpr int kGermanLanguageId = 7;

[[nodiscard]] QString DownloadPageURL(int languageId);
[[nodiscard]] QString LexiburstDownloadURL(int languageId);
[[nodiscard]] QString ChangelogURL(int languageId);
[[nodiscard]] QString PrivacyURL(int languageId);
/// The page about the new features of the current major version (the start tip panel's link).
[[nodiscard]] QString WhatsNewURL(int languageId);
/// The documentation's start page, or the page of `anchor` ("/anchor/" + anchor) when it is not empty.
[[nodiscard]] QString DocsPageURL(int languageId, const QString& anchor);

/// The process-wide help hook: a help control calls ActivateHelp with itself; the main window's handler
/// opens the documentation for the control's help keyword (its "helpKeyword" property) and context.
class THelpHelper
{
public:
    using THelpEvent = std::function<void(QObject* sender, const QString& keyword, int context)>;

    /// Calls the handler when one is set and the sender is a control; nothing otherwise.
    void ActivateHelp(QObject* sender) const;
    void SetOnHelp(THelpEvent handler) { fOnHelp = std::move(handler); }

private:
    THelpEvent fOnHelp;
};

/// The one help hook of the process.
[[nodiscard]] THelpHelper& HelpHelper();

} // namespace qv
