// SPDX-License-Identifier: GPL-3.0-or-later
// The schedule dialog: when a saved macro runs (on schedule or at login), from when, and how it repeats. OK
// installs the schedule through the given scheduler. Main thread only.
#pragma once

#include "platform/Scheduler.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialog>

class QDateTimeEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QStandardItemModel;

namespace qv {

/// A combo box over check boxes: item 0 is the summary line, items 1..n carry a check box each. While the
/// list is open the summary reads "Select all" (text 1849) and a click on an entry toggles it without closing;
/// choosing the summary checks every entry. Closed, the summary lists the short names of the checked entries
/// joined with ", ", or "None" (1850).
class TCheckListCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit TCheckListCombo(QWidget* parent = nullptr);
    /// Clears the list and adds one entry per long name; shortNames give the summary. Nothing checked.
    void SetEntries(const QStringList& longNames, const QStringList& shortNames);
    [[nodiscard]] bool IsChecked(int position) const;
    void SetChecked(int position, bool checked);
    /// The positions (from 1) of the checked entries as bits.
    [[nodiscard]] platform::TDaySet CheckedSet() const;
    /// The list opens: no selection, the summary reads "Select all".
    void Popup();
    /// The list closed; with firstItemChosen every entry is checked first. Then the summary is refreshed
    /// and selected.
    void ClosePopup(bool firstItemChosen);

    void showPopup() override;
    void hidePopup() override;

signals:
    /// An entry was checked or unchecked.
    void CheckedChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStandardItemModel* m_model;
    QStringList m_shortNames;
};

class TScheduleForm : public QDialog
{
    Q_OBJECT

public:
    /// Schedules go to scheduler and start ProgramPath (absolute). StartEdit starts at now.
    TScheduleForm(platform::IScheduler& scheduler, QString programPath, QWidget* parent = nullptr,
                  const QDateTime& now = QDateTime::currentDateTime());

    /// The macro to schedule; set before the form is shown.
    QString MacroFileName;

    void TaskComboChange();
    void RepeatComboChange();
    void WeekDayComboPopup() { WeekDayCombo->Popup(); }
    void WeekDayComboClosePopup(bool firstItemChosen) { WeekDayCombo->ClosePopup(firstItemChosen); }
    void MonthComboPopup() { MonthCombo->Popup(); }
    void MonthComboClosePopup(bool firstItemChosen) { MonthCombo->ClosePopup(firstItemChosen); }
    /// Installs the schedule and closes the form with the OK result; Installed() tells whether it worked,
    /// FailureReason() why not. Nothing while OK is refused (CanConfirm).
    void OKBtnClick();
    /// A weekly or monthly schedule needs a checked day or month: with none it would never run. OK is
    /// enabled exactly when this holds.
    [[nodiscard]] bool CanConfirm() const;
    [[nodiscard]] bool Installed() const { return m_installed; }
    [[nodiscard]] const QString& FailureReason() const { return m_failureReason; }

    QComboBox* TaskCombo;
    QWidget* StartPanel;
    QDateTimeEdit* StartEdit;
    QComboBox* RepeatCombo;
    QWidget* MHDPanel;
    QSpinBox* MHDEdit;
    QLabel* MHDLbl2;
    QWidget* WeekPanel;
    QLabel* WeekLbl1;
    QSpinBox* WeekEdit;
    QLabel* WeekLbl2;
    TCheckListCombo* WeekDayCombo;
    QWidget* MonthPanel;
    QSpinBox* MonthEdit;
    TCheckListCombo* MonthCombo;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

signals:
    void helpRequested();

private:
    void updateOKBtn();

    platform::IScheduler& m_scheduler;
    QString m_programPath;
    bool m_installed = false;
    QString m_failureReason;
};

} // namespace qv
