// SPDX-License-Identifier: GPL-3.0-or-later
// qvactionlist: the action list with its playback panel over a sample document that uses every special
// drawing (a coloured group, a collapsed group, a breakpoint, a variable chip, a colour swatch, a picture,
// a missing embedded file, a path), shown in the light and the dark theme on the real platform.
//
//   qvactionlist OUTDIR   saves OUTDIR/actionlist-light.png and OUTDIR/actionlist-dark.png and quits
//   qvactionlist          stays open (light theme) until closed
#include "app/list/ActionListController.h"
#include "app/list/ActionListDelegate.h"
#include "app/list/ActionListView.h"
#include "app/list/PlaybackPanel.h"
#include "app/settings/Theme.h"
#include "engine/play/ActionKindIds.h"
#include "model/MacroActions.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

using namespace qv;

namespace {

// Appends one action and hands it over to the document's list. The pointer returned is the one Add
// gives back, because the local unique_ptr is empty after the move; callers use it to set the
// remaining members in place.
TMacroAction* add(TMacroFile& doc, int kind, int p1 = 0, int p2 = 0)
{
    auto a = std::make_unique<TMacroAction>(&doc);
    a->SetActionType(TActionType(kind));
    a->SetParam1(p1);
    a->SetParam2(p2);
    return doc.ActionList().Add(std::move(a));
}

// The order of the calls matters: main picks its selected action by index. Counting from 0, the
// window change is 0, the three moves are 1 to 3, the "Log in" leader is 4 and the text output is
// 5, so an action inserted before that one shifts the selection.
void fillSample(TMacroFile& doc)
{
    TMacroAction* window = add(doc, ak::WindowChange);
    window->SetText(QStringLiteral("Calculator"));
    window->SetParam5(1);
    add(doc, ak::MouseMove, 100, 200);
    add(doc, ak::MouseMove, 140, 210);
    add(doc, ak::MouseMove, 180, 260);
    // A group is built from a leader that carries the name, members that point back to it through
    // SetGroupAction, and a last member marked with SetEndOfGroup. Here the leader is followed by
    // the text output and the pixel wait, which closes the group.
    TMacroAction* leader = add(doc, ak::MouseClick);
    leader->SetGroup(QStringLiteral("Log in"));
    leader->SetGroupColor(0xFFFFF8A3);
    leader->SetComment(QStringLiteral("a coloured group"));
    TMacroAction* typed = add(doc, ak::TextOutput);
    typed->SetText(QStringLiteral("Hello {#get user}, welcome"));
    typed->SetGroupAction(leader);
    typed->SetLabelName(QStringLiteral("greet"));
    TMacroAction* pixel = add(doc, ak::WaitPixel, 320, 240);
    pixel->SetParam3(0xE05020);
    pixel->SetGroupAction(leader);
    pixel->SetEndOfGroup(true);
    TMacroAction* image = add(doc, ak::SearchImage);
    QImage picture(48, 20, QImage::Format_ARGB32);
    picture.fill(QColor(40, 120, 220));
    // One-pixel white columns at x = 0, 6, ... 42, eight in all, so that scaling or cropping of
    // the picture shows.
    for (int x = 0; x < 48; x += 6)
        for (int y = 0; y < 20; ++y)
            picture.setPixelColor(x, y, Qt::white);
    image->SetImageData(picture);
    TMacroAction* stop = add(doc, ak::Wait, 500);
    stop->SetIsBreakpoint(true);
    TMacroAction* embed = add(doc, ak::EmbedMacro);
    embed->SetText(QStringLiteral("/no/such/folder/sub.qvf"));
    TMacroAction* closed = add(doc, ak::Key, 36);
    closed->SetGroup(QStringLiteral("Closing"));
    // Collapsing is set on the leader alone; the member added next is still in the document's
    // list.
    closed->SetExpanded(false);
    TMacroAction* member = add(doc, ak::Key, 36);
    member->SetGroupAction(closed);
    member->SetEndOfGroup(true);
    TMacroAction* off = add(doc, ak::Beep);
    off->SetEnabled(false);
    off->SetComment(QStringLiteral("disabled"));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    TMacroFile doc;
    SetCurrentMacro(&doc);
    fillSample(doc);
    ActionListController list(&doc);
    list.LoadRows();

    TTheme theme;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* panel = new PlaybackPanel(list, &window);
    auto* view = new ActionListView(list, &window);
    layout->addWidget(panel);
    layout->addWidget(view, 1);
    window.resize(1100, 460);
    view->SetShowLineNumbers(true);
    // Goes through the action, not a fixed row number, to find the row of the text output inside
    // the open group.
    list.SelectRow(list.RowOfAction(doc.ActionList()[5]), true);

    auto show = [&](bool light) {
        theme.SetAppsLight(light);
        theme.LoadResources();
        view->Delegate()->SetImages(theme.ListImages);
        window.show();
        view->viewport()->update();
        // No event loop runs yet when pictures are taken, so showing and painting must be pumped
        // by hand: up to 20 rounds of at most 20 ms each, about 400 ms at the longest.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    if (outDir.isEmpty()) {
        show(true);
        return app.exec();
    }
    QDir().mkpath(outDir);
    for (bool light : {true, false}) {
        show(light);
        // Reads the pixels from the screen, so the window has to be painted by now, and anything
        // lying over it is pictured too.
        const QPixmap shot = window.screen()->grabWindow(window.winId());
        const QString file = outDir + (light ? QStringLiteral("/actionlist-light.png")
                                             : QStringLiteral("/actionlist-dark.png"));
        if (!shot.save(file)) {
            std::fprintf(stderr, "qvactionlist: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    SetCurrentMacro(nullptr);
    return 0;
}
