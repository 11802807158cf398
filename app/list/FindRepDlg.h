// SPDX-License-Identifier: GPL-3.0-or-later
// The find-and-replace dialog: made once, kept for the whole run with its texts and field choice, shown
// without being modal over the main window. The search itself is TFindReplace's.
//
// Main thread only. The finder must outlive the dialog.
#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qv {

class TFindReplace;

class TFindRepDlg : public QDialog
{
    Q_OBJECT

public:
    /// The smallest size the dialog can be given.
    static constexpr int kMinWidth = 340;
    static constexpr int kMinHeight = 221;

    TFindRepDlg(TFindReplace& finder, QWidget* parent = nullptr);

    /// Shows the message after Replace all ("Replaced %d occurences."); empty: an information box.
    std::function<void(const QString& text)> ShowMessage;

    /// Shows the dialog without making it modal, on top exactly when `owner` stays on top.
    void ShowFor(QWidget* owner);
    /// The texts of the current language.
    void Translate();

    void FindNextBtnClick();
    void FindPrevBtnClick();
    void RepBtnClick();
    void RepAllBtnClick();
    void CloseBtnClick();

    QPlainTextEdit* FindMemo = nullptr;
    QPlainTextEdit* RepMemo = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* RepLbl = nullptr;
    QLabel* FieldLbl = nullptr;
    QComboBox* FieldCombo = nullptr;
    QPushButton* FindNextBtn = nullptr;
    QPushButton* FindPrevBtn = nullptr;
    QPushButton* RepBtn = nullptr;
    QPushButton* RepAllBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormResize();
    [[nodiscard]] int field() const;

    TFindReplace& m_finder;
};

} // namespace qv
