// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/WebLinks.h"

#include <QWidget>

namespace qv {

namespace {

// Each page function passes its site and two paths to this helper, which picks the German path for
// language id 7 and the English one for any other id, so an unknown id still yields a page.
// PrivacyURL switches the host instead of the path. THelpHelper is separate: it hands a control's
// help properties to the handler stored in it.
QString sitePage(QLatin1String site, int languageId, QLatin1String english, QLatin1String german)
{
    return site + (languageId == kGermanLanguageId ? german : english);
}

} // namespace

QString DownloadPageURL(int languageId)
{
    return sitePage(kProductSite, languageId, QLatin1String("/download/"), QLatin1String("/de/download/"));
}

QString LexiburstDownloadURL(int languageId)
{
    return sitePage(kSiblingSite, languageId, QLatin1String("/download/"), QLatin1String("/de/download/"));
}

QString ChangelogURL(int languageId)
{
    return sitePage(kProductSite, languageId, QLatin1String("/download/changelog/"),
                    QLatin1String("/de/download/versionshistorie/"));
}

QString WhatsNewURL(int languageId)
{
    return sitePage(kProductSite, languageId, QLatin1String("/whats-new/"), QLatin1String("/de/neuigkeiten/"));
}

QString PrivacyURL(int languageId)
{
    return (languageId == kGermanLanguageId ? kPrivacySiteGerman : kPrivacySiteEnglish) + u'/';
}

QString DocsPageURL(int languageId, const QString& anchor)
{
    const QString path = languageId == kGermanLanguageId ? QStringLiteral("/de/docs/%1") : QStringLiteral("/docs/%1");
    // The version is padded to two digits with zeros, so 5 gives "/docs/05". The anchor is later
    // appended as given.
    QString url = kProductSite + path.arg(kDocsVersion, 2, 10, QLatin1Char('0'));
    if (!anchor.isEmpty())
        url += QStringLiteral("/anchor/") + anchor;
    return url;
}

void THelpHelper::ActivateHelp(QObject* sender) const
{
    auto* control = qobject_cast<QWidget*>(sender);
    // Calling an empty std::function would throw, so a missing handler ends here, like a null or
    // non-widget sender.
    if (control == nullptr || !fOnHelp)
        return;
    fOnHelp(control, control->property("helpKeyword").toString(), control->property("helpContext").toInt());
}

THelpHelper& HelpHelper()
{
    static THelpHelper helper;
    return helper;
}

} // namespace qv
