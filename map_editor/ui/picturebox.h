#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

namespace tilemason {

// A picture box: shows a back image owned by the editor's core, with
// rectangle outlines drawn over it, and hands its mouse events on.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    struct Outline {
        QRect rect;
        QColor colour;
        bool visible = true;
    };
    using MouseHandler = std::function<void(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, double x, double y)>;

    PictureBox(const QImage *image, QColor background, QWidget *parent = nullptr);

    std::vector<Outline> outlines;
    MouseHandler onPress;   // button: the button pressed (or held, see below)
    MouseHandler onMove;    // button: the buttons held
    MouseHandler onRelease; // button: the button released

    // The map view paints by the button state: its presses report every
    // button held, not only the one that went down.
    bool pressGivesButtonState = false;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    const QImage *m_image;
    QColor m_background;
};

} // namespace tilemason
