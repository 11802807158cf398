// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/document/ScheduleForm.h"

#include "app/document/Schedule.h"
#include "model/Translate.h"

#include <QAbstractItemView>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>


using namespace Qt::StringLiterals;

namespace qv {

// ==== The check list ====================================================================================

TCheckListCombo::TCheckListCombo(QWidget* parent) : QComboBox(parent), m_model(new QStandardItemModel(this))
{
    setModel(m_model);
    // Mouse events of the open list arrive at the view's viewport, so the filter has to sit there
    // and not on the combo box or the view.
    view()->viewport()->installEventFilter(this);
    // Choosing the summary line checks everything (after the list has closed).
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            ClosePopup(true);
    });
    // The model also reports text changes. Row 0 changes its text at each opening and closing, and
    // without the row test that would pass for a changed check box.
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (item->row() > 0)
            emit CheckedChanged();
    });
}

void TCheckListCombo::SetEntries(const QStringList& longNames, const QStringList& shortNames)
{
    // Clearing drops the summary line too, so an empty row 0 is added again before the entries.
    // This keeps entry n at row n and its short name at index n - 1.
    m_model->clear();
    m_shortNames = shortNames;
    m_model->appendRow(new QStandardItem());
    for (const QString& name : longNames) {
        auto* item = new QStandardItem(name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // An item shows a check box only once it has a value for this role. It is set before the
        // item joins the model, so filling the list emits no CheckedChanged.
        item->setData(Qt::Unchecked, Qt::CheckStateRole);
        m_model->appendRow(item);
    }
}

// The summary line and positions outside the list count as unchecked, since item() returns null
// for a row that does not exist.
bool TCheckListCombo::IsChecked(int position) const
{
    const QStandardItem* item = m_model->item(position);
    return position > 0 && item != nullptr && item->checkState() == Qt::Checked;
}

void TCheckListCombo::SetChecked(int position, bool checked)
{
    if (QStandardItem* item = m_model->item(position); item != nullptr && position > 0)
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Bit n stands for position n and bit 0 stays clear. With entries 1 and 3 checked the result is 2
// + 8 = 10; with none it is 0, which CanConfirm tests for.
platform::TDaySet TCheckListCombo::CheckedSet() const
{
    platform::TDaySet set = 0;
    for (int position = 1; position < m_model->rowCount(); ++position)
        if (IsChecked(position))
            set |= platform::TDaySet(1u << position);
    return set;
}

void TCheckListCombo::Popup()
{
    m_model->item(0)->setText(UiText(1849));
    setCurrentIndex(-1);
}

// The summary is rebuilt from the check boxes each time, so the two cannot drift apart. With the
// short names Mon, Tue, Wed and entries 1 and 3 checked, it reads "Mon, Wed". Selecting row 0
// undoes the empty selection made by Popup and puts the summary in the closed box.
void TCheckListCombo::ClosePopup(bool firstItemChosen)
{
    QStringList names;
    for (int position = 1; position < m_model->rowCount(); ++position) {
        if (firstItemChosen)
            SetChecked(position, true);
        if (IsChecked(position))
            names << m_shortNames.value(position - 1);
    }
    m_model->item(0)->setText(names.isEmpty() ? UiText(1850) : names.join(u", "_s));
    setCurrentIndex(0);
}

void TCheckListCombo::showPopup()
{
    // The summary must change before the list is shown, or it would open with the old names in its
    // first line.
    Popup();
    QComboBox::showPopup();
}

void TCheckListCombo::hidePopup()
{
    QComboBox::hidePopup();
    ClosePopup(false);
}

bool TCheckListCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const QModelIndex index = view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (index.isValid() && index.row() > 0) {
            SetChecked(index.row(), !IsChecked(index.row()));
            // Consuming the release keeps the combo box from taking it as a choice and closing,
            // and the view from handling the same click again. A release on row 0 or beside the
            // entries goes on to the normal handling.
            return true; // the list stays open
        }
    }
    return QComboBox::eventFilter(watched, event);
}

// ==== The form ==========================================================================================

namespace {

// Hands the new layout back through the reference, so the constructor can reuse one variable for
// each row. Without margins, the panels line up with the widgets placed directly in the dialog.
QWidget* panel(QWidget* parent, QHBoxLayout*& layout)
{
    auto* w = new QWidget(parent);
    layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    return w;
}

QLabel* label(int textId, QWidget* parent)
{
    auto* l = new QLabel(UiText(textId), parent);
    l->setProperty("tag", textId);
    return l;
}

// The range starts at 1, so an interval read from such a box is never zero.
QSpinBox* numberBox(int maximum, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setRange(1, maximum);
    box->setValue(1);
    return box;
}

} // namespace

TScheduleForm::TScheduleForm(platform::IScheduler& scheduler, QString programPath, QWidget* parent,
                             const QDateTime& now)
    : QDialog(parent), m_scheduler(scheduler), m_programPath(std::move(programPath))
{
    setObjectName(u"ScheduleForm"_s);
    setWindowTitle(UiText(1800));
    setProperty("tag", 1800);
    auto* layout = new QVBoxLayout(this);

    TaskCombo = new QComboBox(this);
    TaskCombo->addItems({UiText(1815), UiText(1816)});
    layout->addWidget(TaskCombo);

    QHBoxLayout* row = nullptr;
    StartPanel = panel(this, row);
    StartEdit = new QDateTimeEdit(now, StartPanel);
    StartEdit->setCalendarPopup(true);
    // Seconds play no part in a schedule.
    StartEdit->setDisplayFormat(QLocale::system().dateTimeFormat(QLocale::ShortFormat).remove(u":ss"_s));
    RepeatCombo = new QComboBox(StartPanel);
    // The index of an entry is the repeat kind itself: RepeatComboChange, CanConfirm and
    // OKBtnClick compare it, and CreateSchedule receives it. The order of these six texts must
    // therefore not change.
    for (int id = 1820; id <= 1825; ++id)
        RepeatCombo->addItem(UiText(id));
    row->addWidget(StartEdit, 1);
    row->addWidget(RepeatCombo);
    layout->addWidget(StartPanel);

    MHDPanel = panel(this, row);
    MHDEdit = numberBox(999, MHDPanel);
    MHDLbl2 = label(1805, MHDPanel);
    row->addWidget(label(1804, MHDPanel));
    row->addWidget(MHDEdit);
    row->addWidget(MHDLbl2, 1);
    layout->addWidget(MHDPanel);

    const QLocale locale = QLocale::system();
    WeekPanel = panel(this, row);
    WeekLbl1 = label(1810, WeekPanel);
    WeekEdit = numberBox(999, WeekPanel);
    WeekLbl2 = new QLabel(WeekPanel);
    WeekDayCombo = new TCheckListCombo(WeekPanel);
    QStringList longNames, shortNames;
    // Qt numbers the days from Monday as 1 to Sunday as 7 in every locale, so a position in the
    // list, and its bit in CheckedSet, means the same day everywhere.
    for (int day = 1; day <= 7; ++day) {
        longNames << locale.dayName(day, QLocale::LongFormat);
        shortNames << locale.dayName(day, QLocale::ShortFormat);
    }
    WeekDayCombo->SetEntries(longNames, shortNames);
    // One checked day lets OK work as soon as the weekly kind is chosen. ClosePopup then writes
    // the summary, which SetEntries left empty.
    WeekDayCombo->SetChecked(1, true);
    WeekDayCombo->ClosePopup(false);
    // The user cannot reach this box, so it keeps its initial 1, which OKBtnClick passes on as the
    // weekly interval.
    WeekEdit->hide();
    WeekLbl2->hide();
    row->addWidget(WeekLbl1);
    row->addWidget(WeekEdit);
    row->addWidget(WeekLbl2);
    row->addWidget(WeekDayCombo, 1);
    layout->addWidget(WeekPanel);

    MonthPanel = panel(this, row);
    // For the monthly kind this number is the day of the month and not a count of months, hence
    // the limit of 31.
    MonthEdit = numberBox(31, MonthPanel);
    MonthCombo = new TCheckListCombo(MonthPanel);
    longNames.clear();
    shortNames.clear();
    for (int month = 1; month <= 12; ++month) {
        longNames << locale.monthName(month, QLocale::LongFormat);
        shortNames << locale.monthName(month, QLocale::ShortFormat);
    }
    MonthCombo->SetEntries(longNames, shortNames);
    MonthCombo->SetChecked(1, true);
    MonthCombo->ClosePopup(false);
    row->addWidget(label(1804, MonthPanel));
    row->addWidget(MonthEdit);
    row->addWidget(label(1809, MonthPanel));
    row->addWidget(MonthCombo, 1);
    layout->addWidget(MonthPanel);

    layout->addStretch(1);
    auto* buttons = new QHBoxLayout();
    HelpBtn = new QPushButton(UiText(17), this);
    OKBtn = new QPushButton(UiText(14), this);
    CancelBtn = new QPushButton(UiText(15), this);
    OKBtn->setDefault(true);
    buttons->addWidget(HelpBtn);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    // Connected only now because filling a combo box changes its index from -1 to 0, and checking
    // an entry emits CheckedChanged. Connected earlier, these handlers would use panels and an OK
    // button that do not exist yet. The call of TaskComboChange below then sets the first state.
    connect(TaskCombo, &QComboBox::currentIndexChanged, this, [this] { TaskComboChange(); });
    connect(RepeatCombo, &QComboBox::currentIndexChanged, this, [this] { RepeatComboChange(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TScheduleForm::helpRequested);
    connect(WeekDayCombo, &TCheckListCombo::CheckedChanged, this, [this] { updateOKBtn(); });
    connect(MonthCombo, &TCheckListCombo::CheckedChanged, this, [this] { updateOKBtn(); });
    TaskComboChange();
    setMinimumWidth(420);
}

// Index 0 is the run on schedule; the other entry, the login run, needs no start time. The repeat
// panels depend on StartPanel, so they are updated after it.
void TScheduleForm::TaskComboChange()
{
    StartPanel->setVisible(TaskCombo->currentIndex() == 0);
    RepeatComboChange();
}

void TScheduleForm::RepeatComboChange()
{
    const int kind = RepeatCombo->currentIndex();
    // isHidden tells whether the panel itself was hidden. isVisible would also be false while the
    // dialog is not on screen yet, as during the constructor, and no repeat panel would then be
    // shown.
    const bool start = !StartPanel->isHidden();
    if (kind >= 1 && kind <= 3) {
        // The unit follows the kind: 1 gives text 1805, 2 gives 1806 and 3 gives 1807. Other kinds
        // leave the label alone, as its panel is hidden for them.
        MHDLbl2->setText(UiText(1804 + kind));
        MHDLbl2->setProperty("tag", 1804 + kind);
    }
    MHDPanel->setVisible(start && kind >= 1 && kind <= 3);
    WeekPanel->setVisible(start && kind == 4);
    MonthPanel->setVisible(start && kind == 5);
    updateOKBtn();
}

bool TScheduleForm::CanConfirm() const
{
    // A login run has no repetition, so the checked days and months do not matter.
    if (TaskCombo->currentIndex() != 0)
        return true;
    const int repeat = RepeatCombo->currentIndex();
    return (repeat != 4 || WeekDayCombo->CheckedSet() != 0) && (repeat != 5 || MonthCombo->CheckedSet() != 0);
}

void TScheduleForm::updateOKBtn()
{
    OKBtn->setEnabled(CanConfirm());
}

void TScheduleForm::OKBtnClick()
{
    // The method is public and can be called without the button, so the disabled state of OK alone
    // does not guard it.
    if (!CanConfirm())
        return;
    int interval = 0;
    platform::TDaySet weekDays = 0;
    platform::TDaySet months = 0;
    const int repeat = RepeatCombo->currentIndex();
    // Only the set of the chosen kind is filled and the other stays 0, even if its list has
    // checks. Monthly on day 15 with January and March checked gives interval 15 and months 2 + 8
    // = 10. The last branch also covers the kind without a panel and passes on whatever MHDEdit
    // holds.
    if (repeat == 4) {
        interval = WeekEdit->value();
        weekDays = WeekDayCombo->CheckedSet();
    } else if (repeat == 5) {
        interval = MonthEdit->value();
        months = MonthCombo->CheckedSet();
    } else {
        interval = MHDEdit->value();
    }
    // The result and the reason are stored before the form closes, because the caller reads them
    // after exec() returns. The form closes on failure as well, and the caller shows the error.
    m_installed = CreateSchedule(m_scheduler, m_programPath, ScheduleArguments(MacroFileName),
                                 GetScheduleName(MacroFileName), TaskCombo->currentIndex(), repeat,
                                 StartEdit->dateTime(), interval, weekDays, months, &m_failureReason);
    accept();
}

} // namespace qv
