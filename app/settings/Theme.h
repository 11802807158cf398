// SPDX-License-Identifier: GPL-3.0-or-later
// The look of the program: the theme palette every form paints with, the light or dark style, and the icon
// sets. One table holds the palette's light and dark colours. TTheme keeps the theme state of the main window
// (the system's and the application's light mode, whether to follow the system) and applies it to the
// application. Main thread only.
#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QtGui/qrgb.h>

#include <array>
#include <functional>
#include <optional>

namespace qv {

namespace platform {
class IAppearance;
}

/// The entries of the theme palette.
enum TThemeColor : int {
    ThemeMutedTextColor,
    ThemeSelectionColor,
    ThemeSelectionInactiveColor,
    ThemeTextColor,
    ThemeHeaderTextColor,
    ThemeGrayColor,
    ThemeAlertColor,
    ThemeMarkerColor,
    ThemeGoodColor,
    ThemeLinkColor,
    ThemeVarLabelBackColor,
    ThemeVarLabelColor,
    ThemeSuccessHintColor,
    ThemeHintColor,
    ThemeBackColor,
    ThemeShadeColor,
    ThemePanelColor,
    ThemeFrameColor,
    kThemeColorCount
};

struct TThemePaletteEntry {
    TThemeColor Color;
    const char* Name;
    QRgb Light; ///< ARGB, alpha in the top byte
    QRgb Dark;
};

/// The palette, light and dark, in the order of TThemeColor.
inline constexpr std::array<TThemePaletteEntry, kThemeColorCount> kThemePaletteTable = {{
    {ThemeMutedTextColor, "ThemeMutedTextColor", 0xFF808080, 0xFF808080},
    {ThemeSelectionColor, "ThemeSelectionColor", 0xFF6AB6FF, 0xFF686868},
    {ThemeSelectionInactiveColor, "ThemeSelectionInactiveColor", 0xFF95CBFF, 0xFF626262},
    {ThemeTextColor, "ThemeTextColor", 0xFF000000, 0xFFFFFFFF},
    {ThemeHeaderTextColor, "ThemeHeaderTextColor", 0xFF000000, 0xFFFFFFFF},
    {ThemeGrayColor, "ThemeGrayColor", 0xFF808080, 0xFF808080},
    {ThemeAlertColor, "ThemeAlertColor", 0xFFFF0000, 0xFFCC4C33},
    {ThemeMarkerColor, "ThemeMarkerColor", 0xFFFF0000, 0xFFCC4C33},
    {ThemeGoodColor, "ThemeGoodColor", 0xFF008000, 0xFF56AD89},
    {ThemeLinkColor, "ThemeLinkColor", 0xFF3E78B3, 0xFF4EA1F3},
    {ThemeVarLabelBackColor, "ThemeVarLabelBackColor", 0xFF95CBFF, 0xFF626262},
    {ThemeVarLabelColor, "ThemeVarLabelColor", 0xFFA6CAF0, 0xFF0059B2},
    {ThemeSuccessHintColor, "ThemeSuccessHintColor", 0xFFB7F0C2, 0xFF42511D},
    {ThemeHintColor, "ThemeHintColor", 0xFFFFFFDC, 0xFF323232},
    {ThemeBackColor, "ThemeBackColor", 0xFFFFFFFF, 0xFF1F1F1F},
    {ThemeShadeColor, "ThemeShadeColor", 0x23000000, 0x9E000000},
    {ThemePanelColor, "ThemePanelColor", 0xFFE0E0E0, 0xFF434343},
    {ThemeFrameColor, "ThemeFrameColor", 0xFF000000, 0xFF808080},
}};

constexpr bool themeTableInOrder()
{
    for (int i = 0; i < kThemeColorCount; ++i)
        if (kThemePaletteTable[std::size_t(i)].Color != i)
            return false;
    return true;
}
static_assert(themeTableInOrder(), "the palette table follows TThemeColor");

/// The current colour of a palette entry (process-wide; the light column until a theme is applied).
[[nodiscard]] QRgb ThemePalette(TThemeColor color);
/// True while the dark theme is applied.
[[nodiscard]] bool DarkMode();
/// Sets DarkMode and the palette's column.
void SetThemePalette(bool dark);

/// Resource names of the style sheets.
inline constexpr QLatin1String kCustomLightStyle("CUSTOM_LIGHTSTYLE");
inline constexpr QLatin1String kCustomDarkStyle("CUSTOM_DARKSTYLE");
inline constexpr QLatin1String kMainDarkStyle("MAIN_DARKSTYLE");
/// The text of a style sheet resource; empty when there is none.
[[nodiscard]] QString StyleSheetResource(const QString& name);

/// Icon counts of the image lists.
inline constexpr int kListImageCount = 40;
inline constexpr int kRibbonImageCount = 38;
inline constexpr int kTrayImageCount = 5;

/// The theme state of the main window and the image lists it fills.
class TTheme
{
public:
    TTheme();

    [[nodiscard]] bool OSLight() const { return fOSLight; }
    /// On a change: logs "Changed OS Dark Mode" and reloads the tray pictures.
    void SetOSLight(bool value);
    [[nodiscard]] bool AppsLight() const { return fAppsLight; }
    /// On a change: logs "Changed App Dark Mode" and runs LoadResources.
    void SetAppsLight(bool value);
    /// Follow the system's light or dark mode.
    bool fAutoThemeChange = true;

    /// Applies the look for AppsLight: Fusion with the light or dark palette and style sheets, the theme
    /// palette, and the list, ribbon and button images in the matching variant.
    void LoadResources();
    /// The tray pictures in the variant of the system's mode.
    void LoadTrayIcons();
    /// The theme observer's callback: logs "Theme changed: a, o", sets OSLight, and AppsLight when following.
    void DoThemeChanged(bool AppsLight, bool OSLight);
    /// Runs after start-up and after every theme change; nothing to do.
    void ThemeChanged() {}
    /// Takes the system's state as both modes (unless `forcedLight` fixes the application's mode and turns
    /// following off) and calls DoThemeChanged on every change it reports.
    void Bind(platform::IAppearance& appearance, std::optional<bool> forcedLight = std::nullopt);

    QList<QIcon> ListImages;
    QList<QIcon> BigRibbonImages;
    QList<QIcon> SmallRibbonImages;
    QList<QIcon> ButtonImages;
    QList<QIcon> TrayImages;
    /// Called after LoadResources and after LoadTrayIcons, so the window can take the new pictures.
    std::function<void()> OnResourcesLoaded;
    std::function<void()> OnTrayIconsLoaded;

private:
    bool fAppsLight = true;
    bool fOSLight = true;
    /// Set while LoadResources changes the application's palette: the palette change that follows is ours,
    /// not the system's.
    bool m_applying = false;
};

} // namespace qv
