// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/Theme.h"

#include "dialogs/EditorContext.h"
#include "model/DesktopUtils.h"
#include "model/Log.h"
#include "model/ui/ExHotkeyEdit.h"
#include "model/ui/VarRichEdit.h"
#include "platform/Workspace.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace qv {

namespace {

// Holds the process-wide dark flag and applies it to the application's style, palette, style
// sheets, icons and text colours. ThemePalette picks each colour by that flag, so LoadResources
// sets it before anything asks for a colour. TTheme tracks two settings: the system's, which
// selects the tray icons, and the apps', which selects the rest. Bind takes the starting values
// and routes later system changes to DoThemeChanged, which reloads only what differs.
struct PaletteState {
    bool dark = false;
};

PaletteState& state()
{
    static PaletteState s;
    return s;
}

QColor rgba(QRgb c)
{
    return QColor::fromRgba(c);
}

/// The dark palette of the Fusion style, built from the theme palette.
QPalette darkPalette()
{
    // Reads its colours through ThemePalette, so the flag must already be dark when this runs;
    // otherwise light colours would mix with the fixed dark greys.
    QPalette p;
    const QColor text = rgba(ThemePalette(ThemeTextColor));
    const QColor muted = rgba(ThemePalette(ThemeMutedTextColor));
    p.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, rgba(ThemePalette(ThemeBackColor)));
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, rgba(ThemePalette(ThemeAlertColor)));
    p.setColor(QPalette::Highlight, rgba(ThemePalette(ThemeSelectionColor)));
    p.setColor(QPalette::HighlightedText, text);
    p.setColor(QPalette::Link, rgba(ThemePalette(ThemeLinkColor)));
    p.setColor(QPalette::ToolTipBase, rgba(ThemePalette(ThemeHintColor)));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    p.setColor(QPalette::Dark, QColor(0x1A, 0x1A, 0x1A));
    p.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
    // setColor without a group sets the role for all groups, so these disabled colours and the
    // inactive highlight below must come after the general ones or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    p.setColor(QPalette::Inactive, QPalette::Highlight, rgba(ThemePalette(ThemeSelectionInactiveColor)));
    return p;
}

} // namespace

QRgb ThemePalette(TThemeColor color)
{
    // The colour's enum value is the row index, so the table has to keep the order of TThemeColor.
    const TThemePaletteEntry& e = kThemePaletteTable[std::size_t(color)];
    return state().dark ? e.Dark : e.Light;
}

bool DarkMode()
{
    return state().dark;
}

void SetThemePalette(bool dark)
{
    state().dark = dark;
}

QString StyleSheetResource(const QString& name)
{
    QFile file(u":/styles/"_qs + name + u".qss"_qs);
    // A missing resource gives an empty text, so the sheet built from it just lacks those rules.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

TTheme::TTheme() = default;

void TTheme::SetOSLight(bool value)
{
    // An unchanged value reloads nothing. The first tray icons therefore need a direct call of
    // LoadTrayIcons, as Bind stores its values without loading.
    if (value == fOSLight)
        return;
    fOSLight = value;
    LogMessage(u"Changed OS Dark Mode"_qs);
    LoadTrayIcons();
}

void TTheme::SetAppsLight(bool value)
{
    if (value == fAppsLight)
        return;
    fAppsLight = value;
    LogMessage(u"Changed App Dark Mode"_qs);
    LoadResources();
}

void TTheme::LoadResources()
{
    const bool dark = !fAppsLight;
    // Comes first because every colour fetched below depends on the flag.
    SetThemePalette(dark);
    // The editors paint their result texts in the theme's colours.
    EditorContext().SuccessColor = QColor::fromRgba(ThemePalette(ThemeGoodColor));
    EditorContext().ErrorColor = QColor::fromRgba(ThemePalette(ThemeAlertColor));
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // While this is set, the handler installed in Bind ignores appearance changes, so one
        // reported during the style and palette calls cannot start another reload from inside this
        // one.
        m_applying = true;
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_qs));
        if (dark) {
            QApplication::setPalette(darkPalette());
            app->setStyleSheet(StyleSheetResource(kMainDarkStyle) + u'\n' + StyleSheetResource(kCustomDarkStyle));
        } else {
            // Asked of the style just set, so this has to follow setStyle; it also replaces a dark
            // palette left from before.
            QApplication::setPalette(QApplication::style()->standardPalette());
            app->setStyleSheet(StyleSheetResource(kCustomLightStyle));
        }
        m_applying = false;
    }
    LogStartupMessage(u"loading resources"_qs);
    LoadIconSeries(ListImages, u"TREE_ICON_"_qs, kListImageCount, false, dark);
    LoadIconSeries(BigRibbonImages, u"RIBBON_ICON_"_qs, kRibbonImageCount, true, dark);
    LoadIconSeries(SmallRibbonImages, u"RIBBON_ICON_"_qs, kRibbonImageCount, false, dark);
    // Every hot-key field paints its shortcut and its prompt in the theme's text colours.
    SetHotkeyEditTextColor(rgba(ThemePalette(ThemeTextColor)));
    SetHotkeyEditPromptColor(rgba(ThemePalette(ThemeMutedTextColor)));
    // The variable labels of the rich-text fields and the variable preview.
    SetVarLabelColor(rgba(ThemePalette(ThemeVarLabelColor)));
    SetVarLabelSelectedColor(rgba(ThemePalette(ThemeVarLabelBackColor)));
    // This method runs again at each switch of the apps' theme, so the old theme's pictures are
    // removed before the two are added.
    ButtonImages.clear();
    AddIcon(ButtonImages, u"RIBBON_ICON_39"_qs, false, dark);
    AddIcon(ButtonImages, u"RIBBON_ICON_38"_qs, false, dark);
    // Called last, so that the listener finds the new palette, icons and label colours in place.
    if (OnResourcesLoaded)
        OnResourcesLoaded();
    LogStartupMessage(u"loaded resources"_qs);
}

void TTheme::LoadTrayIcons()
{
    // The dark variant follows the system's setting, not the apps', so tray icons and window icons
    // can differ in theme.
    LoadIconSeries(TrayImages, u"TRAY_ICON_"_qs, kTrayImageCount, false, !fOSLight);
    if (OnTrayIconsLoaded)
        OnTrayIconsLoaded();
}

void TTheme::DoThemeChanged(bool AppsLight, bool OSLight)
{
    LogMessage(u"Theme changed: %1, %2"_qs.arg(AppsLight ? 1 : 0).arg(OSLight ? 1 : 0));
    SetOSLight(OSLight);
    // With a forced theme only the tray follows the system: forced light and a report of 0, 0
    // reload the tray icons as dark, while fAppsLight stays true.
    if (fAutoThemeChange)
        SetAppsLight(AppsLight);
    ThemeChanged();
}

void TTheme::Bind(platform::IAppearance& appearance, std::optional<bool> forcedLight)
{
    const bool light = appearance.isLight();
    fOSLight = light;
    // A forced value wins over the system's for the apps and also turns off automatic switching;
    // fOSLight still takes the system's value.
    fAppsLight = forcedLight.value_or(light);
    if (forcedLight)
        fAutoThemeChange = false;
    appearance.setChangedHandler([this](bool now) {
        // The appearance reports a single value, which serves as both the apps' and the system's
        // setting.
        if (!m_applying)
            DoThemeChanged(now, now);
    });
}

} // namespace qv
