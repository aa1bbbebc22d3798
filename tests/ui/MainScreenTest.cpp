/*
 * Checks the main update form against its design: window size and centring, header, buttons,
 * status bar, timer, gauges, the program lines with their trees, the database check lists, and the
 * state images from makeStateImages. Each test builds a fresh form and compares exact positions,
 * sizes, captions, colours and fonts, so moving a widget in the design means updating these
 * tables. Widgets meant to stay out of sight are checked through isHidden, which works without
 * showing the form. The centring check reads the primary screen, so a QGuiApplication with a
 * screen must exist.
 */
#include "mainscreen/StateImages.h"
#include "mainscreen/untfrmquenbyupdate.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

TEST(MainScreen, WindowAndFixedParts)
{
    Tfrmquenbyupdate form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Atualização de Sistema"));
    EXPECT_EQ(form.size(), QSize(909, 628));
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    // Centred means within two pixels, as a Manhattan distance, of the centre of the screen's
    // available area.
    EXPECT_LE((form.geometry().center() - desktop.center()).manhattanLength(), 2) << "centred on the desktop";
    // The header panel spans the full width at the top, 49 pixels high.
    EXPECT_EQ(form.Panel1->geometry(), QRect(0, 0, 909, 49));
    EXPECT_EQ(form.Label1->Caption(), QStringLiteral("Darvell TEXTIL - LANOVIRA"));
    EXPECT_EQ(form.Label1->FontColor(), clBlue);
    EXPECT_EQ(form.Label1->font().pixelSize(), 19);
    EXPECT_TRUE(form.Label1->font().bold());
    EXPECT_EQ(form.Label2->Caption(), QStringLiteral("Atualização do Sistema Textil"));
    EXPECT_EQ(form.Label2->FontColor(), clBlack);
    EXPECT_EQ(form.Label2->font().pixelSize(), 13);
    EXPECT_FALSE(form.Image1->pixmap().isNull());
    // The image must sit past x = 800 of the 909-pixel width.
    EXPECT_GT(form.Image1->x(), 800);                                      // at the right of the header
    EXPECT_EQ(form.Panel2->geometry().bottom() + 1, form.StatusBar1->y()); // the body sits on the status bar

    EXPECT_EQ(form.Button1->text(), QStringLiteral("&Atualizar agora"));
    EXPECT_EQ(form.Button3->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(form.StatusBar1->PanelCount(), 1);
    EXPECT_EQ(form.StatusBar1->PanelText(0), QStringLiteral("QuenbyUpdate"));
    EXPECT_EQ(form.Timer2->interval(), 100);
    EXPECT_FALSE(form.Timer2->enabled());
    EXPECT_EQ(form.Gauge1->ForeColor(), clYellow);
    EXPECT_EQ(form.Gauge1->Progress(), 0);
    EXPECT_EQ(form.Gauge1->MinValue(), 0);
    EXPECT_EQ(form.Gauge1->MaxValue(), 100);
    // The progress bar counts up to 55000 and starts hidden.
    EXPECT_EQ(form.ProgressBar1->maximum(), 55000);
    EXPECT_TRUE(form.ProgressBar1->isHidden());
    // These labels start with a single-space caption.
    for (TLabel* label : {form.lblstatus, form.lblcontador, form.Label3})
        EXPECT_EQ(label->Caption(), QStringLiteral(" ")) << label->objectName().toStdString();
    EXPECT_TRUE(form.lblstatus->font().bold());
    for (TMemo* memo : {form.Memo1, form.Memo2, form.Memo3, form.Memo4, form.Memo5})
        EXPECT_TRUE(memo->isHidden()) << memo->objectName().toStdString();
    EXPECT_EQ(form.CurrentFileSize, 0);
    // No wait form exists until one is made.
    EXPECT_EQ(form.aguarde, nullptr);
    EXPECT_EQ(form.Database1.DatabaseName, "SISMULT");
    EXPECT_EQ(form.Database1.Params, (std::vector<std::string>{"USERNAME=ROOT", "PASSWORD=580417"}));
    EXPECT_EQ(form.Query1.Database, &form.Database1);
}

// Each program line has a navy caption, a marker label for its state and a tree using the shared
// state images; the FABRICA line sits lower and all three of its widgets are hidden.
TEST(MainScreen, ProgramLinesWhereTheDesignPutsThem)
{
    Tfrmquenbyupdate form;
    struct Line
    {
        TLabel* caption;
        const char* text;
        QPoint captionAt;
        TLabel* marker;
        QPoint markerAt;
        TTreeView* tree;
        QRect treeRect;
        bool visible;
    };
    // Each marker starts at a different x because it follows its caption, whose width varies with
    // the text.
    const Line lines[] = {
        {form.Label6, "EXE MULT-EMPRESA", {16, 18}, form.Label7, {186, 19}, form.TreeView1, {11, 36, 885, 24}, true},
        {form.Label4, "EXE MATRIZ", {16, 63}, form.Label8, {124, 64}, form.TreeView2, {11, 81, 886, 24}, true},
        {form.Label5, "EXE FILIAL", {16, 107}, form.Label9, {113, 108}, form.TreeView3, {11, 125, 886, 24}, true},
        {form.Label15, "EXE FOLHA", {16, 151}, form.Label16, {117, 151}, form.TreeView5, {11, 169, 886, 24}, true},
        {form.Label13, "EXE FABRICA", {224, 528}, form.Label14, {341, 529}, form.TreeView4, {219, 546, 886, 24}, false},
    };
    for (const Line& l : lines) {
        const std::string name = l.text;
        EXPECT_EQ(l.caption->Caption(), QString::fromUtf8(l.text)) << name;
        EXPECT_EQ(l.caption->pos(), l.captionAt) << name;
        EXPECT_EQ(l.caption->FontColor(), clNavy) << name;
        EXPECT_EQ(l.caption->font().pixelSize(), 16) << name;
        EXPECT_EQ(l.marker->pos(), l.markerAt) << name;
        EXPECT_EQ(l.marker->Caption(), QStringLiteral("     ")) << name;
        EXPECT_EQ(l.marker->FontColor(), clRed) << name;
        EXPECT_TRUE(l.marker->font().bold()) << name;
        EXPECT_EQ(l.marker->font().pixelSize(), 13) << name;
        EXPECT_EQ(l.tree->geometry(), l.treeRect) << name;
        EXPECT_EQ(l.tree->StateImages(), form.ImageList1.get()) << name;
        EXPECT_TRUE(l.tree->font().bold()) << name;
        EXPECT_EQ(l.tree->editTriggers(), QAbstractItemView::NoEditTriggers) << name;
        // The casts give the initializer_list a single element type.
        for (QWidget* w :
             {static_cast<QWidget*>(l.caption), static_cast<QWidget*>(l.marker), static_cast<QWidget*>(l.tree)})
            EXPECT_EQ(w->isHidden(), !l.visible) << name;
    }
}

// Each database list has a bold maroon caption and starts empty; the Fabrica list and its caption
// sit lower and are hidden.
TEST(MainScreen, DatabaseListsWhereTheDesignPutsThem)
{
    Tfrmquenbyupdate form;
    struct List
    {
        TLabel* caption;
        const char* text;
        QPoint captionAt;
        TCheckListBox* list;
        QRect rect;
        bool visible;
    };
    const List lists[] = {
        {form.Label10, "Base Matriz", {13, 213}, form.CheckListBox1, {8, 232, 291, 205}, true},
        {form.Label11, "Base Filiais", {311, 213}, form.CheckListBox2, {306, 232, 291, 206}, true},
        {form.Label17, "Base Folha", {611, 213}, form.CheckListBox4, {605, 232, 291, 206}, true},
        {form.Label12, "Base Fabrica", {413, 516}, form.CheckListBox3, {408, 535, 291, 94}, false},
    };
    for (const List& l : lists) {
        EXPECT_EQ(l.caption->Caption(), QString::fromUtf8(l.text)) << l.text;
        EXPECT_EQ(l.caption->pos(), l.captionAt) << l.text;
        EXPECT_EQ(l.caption->FontColor(), clMaroon) << l.text;
        EXPECT_EQ(l.caption->font().pixelSize(), 15) << l.text;
        EXPECT_TRUE(l.caption->font().bold()) << l.text;
        EXPECT_EQ(l.list->geometry(), l.rect) << l.text;
        EXPECT_EQ(l.list->Count(), 0) << l.text;
        EXPECT_EQ(l.list->isHidden(), !l.visible) << l.text;
        EXPECT_EQ(l.caption->isHidden(), !l.visible) << l.text;
    }
}

// Five 16-by-16 images with transparent corners, each with a centre near its colour from
// stateBallColor.
TEST(MainScreen, StateImagesAreFiveBallsOfTheirColours)
{
    const auto images = makeStateImages();
    ASSERT_EQ(images->Count(), 5);
    for (int i = 0; i < 5; ++i) {
        const QImage ball = images->Image(i).toImage();
        EXPECT_EQ(ball.size(), QSize(16, 16)) << i;
        EXPECT_EQ(ball.pixelColor(0, 0).alpha(), 0) << i; // a corner lies outside the disc
        const QColor centre = ball.pixelColor(9, 9);
        const QColor wanted = stateBallColor(i);
        // The centre has the ball's hue (shading changes only its lightness).
        EXPECT_NEAR(centre.hslHue(), wanted.hslHue(), 12) << i;
    }
    // Indexes 0 and 1 share one colour, while 2 and 3 must differ.
    EXPECT_EQ(stateBallColor(0), stateBallColor(1)); // two green balls
    EXPECT_NE(stateBallColor(2), stateBallColor(3));
}

} // namespace
