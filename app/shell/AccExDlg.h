// SPDX-License-Identifier: GPL-3.0-or-later
// The permission dialog: one row per requested permission with its name, why it is needed and a button that
// shows it granted or leads the user to grant it. A 1000 ms timer notices permissions granted meanwhile; OK
// is enabled only when every permission that is not of low priority is granted. Main thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace qv {

namespace platform {
class IPermissions;
class IScreenCapture;
} // namespace platform

/// Permission kinds, one bit each in a TAccPermissions byte. Stored nowhere; the numbers pick the texts.
enum TAccPermType : int {
    apAccessibility = 0,
    apInputMonitoring = 1,
    apScreenRecording = 2,
    apFullDiskAccess = 3,
};
using TAccPermissions = std::uint8_t;
[[nodiscard]] constexpr TAccPermissions AccPerm(TAccPermType kind)
{
    return TAccPermissions(1u << kind);
}

/// How each kind is tested and asked for on this system.
struct TPermissionServices {
    platform::IPermissions* Permissions = nullptr;
    /// The screen-recording probe takes one pixel at (1, 1); the permission counts as granted when it works.
    platform::IScreenCapture* Capture = nullptr;
    /// Full disk access; the model's HasFullDiskAccess when empty.
    std::function<bool()> FullDiskAccess;
};

class TAccExDlg : public QDialog
{
    Q_OBJECT

public:
    TAccExDlg(const TPermissionServices& services, QWidget* parent = nullptr);
    ~TAccExDlg() override;

    /// Fills the list: one row per kind of Perms (ascending; kinds 0 to 7 are looked at, 0 to 3 mean
    /// something), each with its state from the kind's test; LowPrio kinds do not block OK. TextBase + 2 ×
    /// kind is a row's title, the next number its description; EnabledTextId and DisabledTextId are the
    /// button captions of a granted and of a missing permission.
    void ShowPermissions(TAccPermissions Perms, TAccPermissions LowPrio, int TextBase, int EnabledTextId,
                         int DisabledTextId);

    /// Tests again every row still shown as missing (the timer's work).
    void CheckTimerTimer();
    /// The row button: for a missing permission, its kind's action, then the resulting state.
    void RowButtonClick(int row);

    [[nodiscard]] int RowCount() const { return int(m_rows.size()); }
    [[nodiscard]] TAccPermType RowKind(int row) const { return m_rows[std::size_t(row)].kind; }
    [[nodiscard]] bool RowGranted(int row) const { return m_rows[std::size_t(row)].granted; }
    [[nodiscard]] QPushButton* RowButton(int row) const { return m_rows[std::size_t(row)].button; }
    [[nodiscard]] bool OkEnabled() const;

    QLabel* TipLbl = nullptr;
    QListWidget* PermList = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QPushButton* SysBtn = nullptr;
    QTimer* CheckTimer = nullptr;
    /// Row height in points.
    static constexpr int kRowHeight = 54;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    struct Row {
        TAccPermType kind;
        bool granted = false;
        QPushButton* button = nullptr;
    };
    [[nodiscard]] bool test(TAccPermType kind);
    /// The kind's button action; returns the new state.
    bool ask(TAccPermType kind);
    void showState(Row& row, bool granted);
    void updateOkButton();

    TPermissionServices m_services;
    std::vector<Row> m_rows;
    TAccPermissions LowPrioPerms = 0;
    int TransEnabledBtnIndex = 0;
    int TransDisabledBtnIndex = 0;
    bool CanCheckScreen = false;
};

} // namespace qv
