// SPDX-License-Identifier: GPL-3.0-or-later
// The window caption, the captions of the About, record, play and stop items, the one-letter insert
// shortcuts and the hiding of superfluous separators in menus.
#include "app/shell/ShellLayout.h"

#include "app/list/ListCommands.h"
#include "app/run/RunControl.h"
#include "app/settings/WindowOptions.h"
#include "app/shell/TrayEntry.h"
#include "app/shell/TrayIcon.h"
#include "app/update/Updates.h"
#include "model/ExShortcuts.h"
#include "model/Translate.h"
#include "model/i18n/Translator.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>

namespace qv {

namespace {

constexpr int kUpdateFoundText = 207;
constexpr int kAboutText = 418;

} // namespace

// The letters are lower case because the lookup in FillShortcutLetters lowers the typed letter
// first; an upper-case entry would never match. A new pair also needs the array size raised in the
// return type and in the table.
const std::array<std::pair<char, const char*>, 17>& ShellLayout::ShortcutLetters()
{
    static const std::array<std::pair<char, const char*>, 17> letters = {{
        {'c', "InsertClickAct"}, {'m', "InsertMoveAct"},      {'v', "InsertWheelAct"},
        {'k', "InsertKeyAct"},   {'t', "InsertCharsAct"},     {'h', "InsertHkAct"},
        {'f', "InsertFocusAct"}, {'g', "InsertGotoAct"},      {'l', "InsertRepeatAct"},
        {'w', "InsertSleepAct"}, {'e', "InsertRunAct"},       {'i', "InsertFindPicAct"},
        {'p', "InsertPixelAct"}, {'s', "InsertSmartClickAct"}, {'n', "InsertNotifAct"},
        {'b', "InsertSoundAct"}, {'o', "InsertOAITextAct"},
    }};
    return letters;
}

QString ShellLayout::GetBaseCaption() const
{
    return QString::fromUtf16(kAppTitle) + m_host.Options->GetAppVersionStr(false);
}

// Builds the caption from left to right, each optional part bringing its own " - ". A changed file
// "a/demo.v2.txt" in portable mode ends in " - Portable - demo.v2*", as completeBaseName drops the
// folder and the last suffix only.
QString ShellLayout::CaptionText() const
{
    QString caption = GetBaseCaption();
    if (fPortable)
        caption += QStringLiteral(" - Portable");
    // Zero never counts as a match, even if the running version were zero too.
    if (m_host.Update->updateOldVer != 0 && m_host.Update->updateOldVer == m_host.Version)
        caption += QStringLiteral(" - ") + UiText(kUpdateFoundText);
    if (const QString file = m_host.CurrentFileName(); !file.isEmpty())
        caption += QStringLiteral(" - %1").arg(QFileInfo(file).completeBaseName());
    if (m_host.Modified())
        caption += QLatin1Char('*');
    return caption;
}

void ShellLayout::UpdateCaption()
{
    const QString caption = CaptionText();
    if (caption != m_host.Window->windowTitle())
        m_host.Window->setWindowTitle(caption);
}

// With CheckChange set, the tray menu is refreshed only if the About text differs; a changed hot
// key alone does not count. False refreshes it whenever there is a tray entry.
void ShellLayout::UpdateMenuCaptions(bool CheckChange)
{
    // Read before setText below, or the old and new texts would always compare equal.
    const QString oldAbout = m_aboutAct != nullptr ? m_aboutAct->text() : QString();
    const QString aboutText = UiText(kAboutText) + QLatin1Char(' ') + GetBaseCaption();
    if (m_aboutAct != nullptr)
        m_aboutAct->setText(aboutText);

    // The record, play and stop items: their own text, then the hot key in brackets when one is set.
    const auto withKey = [this](const char* name, TExShortcut key) {
        auto* item = m_host.Window->findChild<QAction*>(QLatin1String(name));
        if (item == nullptr)
            return;
        // Starts from the stored plain text, not from text(), so that repeated calls don't pile up
        // keys as in "Play [F5] [F6]".
        QString text = item->property("baseText").toString();
        if (key != 0)
            text += QStringLiteral(" [%1]").arg(ShortcutToText(key));
        item->setText(text);
    };
    withKey("RecItem", m_host.Run->Hotkey(RunControl::THotkeyKind::Rec));
    withKey("PlayItem", m_host.Run->Hotkey(RunControl::THotkeyKind::Play));
    withKey("StopItem", m_host.Run->Hotkey(RunControl::THotkeyKind::Stop));

    TrayEntry* tray = m_host.Tray();
    if (tray != nullptr && (!CheckChange || oldAbout != aboutText))
        tray->icon().UpdatePopup();
}

void ShellLayout::FillShortcutLetters()
{
    // Emptied first so that a refill keeps no action that EditCommand no longer finds.
    m_keyActionList.clear();
    for (const auto& [letter, name] : ShortcutLetters())
        if (QAction* action = m_host.Commands->EditCommand(QLatin1String(name)))
            m_keyActionList.insert(QChar(QLatin1Char(letter)), action);
    m_host.Commands->KeyActionList = [this](const QString& letter) {
        // Also keeps front() from being called on an empty string.
        if (letter.size() != 1)
            return;
        // An unlisted letter yields a null action and is ignored.
        QAction* action = m_keyActionList.value(letter.front().toLower());
        if (action != nullptr && action->isEnabled())
            action->trigger();
    };
}

// Shows a separator only between visible items, so the items' own visibility must be set before
// the call. With A, separator, separator, hidden B, the first separator is shown at first, the
// second hidden, and the end check hides the first again, leaving A alone.
void ShellLayout::UpdatePopupSeparators(QMenu* Menu)
{
    if (Menu == nullptr)
        return;
    QAction* lastShown = nullptr;
    int count = 0;
    for (QAction* item : Menu->actions()) {
        if (item->isSeparator()) {
            // Set both ways, so a separator hidden by an earlier call returns once items before it
            // are visible.
            item->setVisible(count > 0);
            if (count > 0)
                lastShown = item;
            count = 0;
        } else if (item->isVisible()) {
            ++count;
        }
    }
    // A separator shown needs a visible item after it too; one that leads the menu stays hidden.
    if (lastShown != nullptr && count == 0)
        lastShown->setVisible(false);
}

} // namespace qv
