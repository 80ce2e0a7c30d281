/*
 * Tests the About box. Repeated Show calls must return one modeless box, which deletes itself on
 * OK or close. Hovering each credit fills the info label with that credit's three contact lines,
 * and the text stays when the pointer leaves. Each test closes its box and flushes deferred
 * deletes, so the next one starts with no box.
 */
#include "map_editor/ui/aboutbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace tilemason;

namespace {

// Counts visible top-level About boxes, so a second box, or one that closed but still lingers,
// shows up in the count.
int openAboutBoxes()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<AboutBox *>(widget) && widget->isVisible())
            ++count;
    return count;
}

// Sends an Enter event as well as the move, so code that reacts to the pointer entering a label
// sees it arrive.
void hover(QWidget *widget)
{
    QTest::mouseMove(widget, widget->rect().center());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(widget, &enter);
}

} // namespace

TEST(AboutBox, SingleModelessInstance)
{
    QWidget main;
    main.setWindowIcon(QIcon(QPixmap(16, 16)));
    main.show();
    AboutBox *first = AboutBox::Show(&main);
    AboutBox *second = AboutBox::Show(&main);
    EXPECT_EQ(first, second);
    EXPECT_EQ(openAboutBoxes(), 1);
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(first->windowTitle(), "About Tilemason");
    EXPECT_EQ(first->size(), QSize(257, 218));
    EXPECT_FALSE(first->windowIcon().isNull());
    EXPECT_EQ(first->titleLabel->text(), "Tilemason   -   Beta Version 4");

    QPointer<AboutBox> closed = first;
    QTest::mouseClick(first->okButton, Qt::LeftButton);
    // Runs pending deleteLater deletions, so the QPointer below tells whether clicking OK
    // destroyed the box.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(openAboutBoxes(), 0);
    AboutBox *again = AboutBox::Show(&main);
    EXPECT_EQ(openAboutBoxes(), 1);
    again->close();
    // Flushed here too, so later tests do not find this box still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(AboutBox, ContactTextFollowsThePointerAndStays)
{
    QWidget main;
    AboutBox *box = AboutBox::Show(&main);
    EXPECT_EQ(box->infoLabel->text(), "Move the cursor over a name for more information.");

    QStringList seen;
    for (QLabel *credit : box->credits) {
        EXPECT_FALSE(credit->text().isEmpty());
        hover(credit);
        const QStringList lines = box->infoLabel->text().split('\n');
        ASSERT_EQ(lines.size(), 3) << qPrintable(box->infoLabel->text());
        EXPECT_TRUE(lines[0].endsWith(':'));
        EXPECT_TRUE(lines[1].startsWith("E-mail:"));
        EXPECT_TRUE(lines[2].startsWith("Web:"));
        EXPECT_TRUE(box->infoLabel->text().contains("README"));
        seen << box->infoLabel->text();
    }
    // Four distinct texts means no two credits share contact details.
    seen.removeDuplicates();
    EXPECT_EQ(seen.size(), 4);

    hover(box->credits[1]);
    const QString second = box->infoLabel->text();
    // The corner at (250, 210) lies inside the 257 x 218 box but away from any credit label.
    QTest::mouseMove(box, QPoint(250, 210)); // an empty corner of the box
    EXPECT_EQ(box->infoLabel->text(), second);

    box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A box created after the old one was deleted starts from the Hint text, not the last hovered
    // credit.
    EXPECT_EQ(AboutBox::Show(&main)->infoLabel->text(), AboutBox::Hint); // reopened: the hint again
    AboutBox::Show(&main)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
