// SPDX-License-Identifier: GPL-3.0-or-later
// The about box: the program's picture, its name and version, the maker's rights notice, the home page link,
// the update-check button (bound to the window's UpdateAct) and OK. Made once and kept; the window fills it
// at each show. Main thread only.
#pragma once

#include <QDialog>

#include <functional>

class QAction;
class QLabel;
class QPushButton;

namespace qv {

class TAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TAbout(QWidget* parent = nullptr);

    /// The name label's text, the command CheckBtn shows and runs, and the translation of the box.
    void Fill(const QString& nameText, QAction* updateAct);
    /// The link's address is opened through this; empty: nothing opens.
    std::function<void(const QString& address)> OpenURL;
    /// Opens the sender label's text as an address.
    void HyperLabelClick();
    /// Keeps the box inside the work area of the display it is on.
    void KeepInsideWorkArea();

    QLabel* NameLabel = nullptr;
    QLabel* HomeLbl = nullptr;
    QLabel* HyperLabel = nullptr;
    QPushButton* CheckBtn = nullptr;
    QPushButton* OKBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QAction* m_updateAct = nullptr;
};

} // namespace qv
