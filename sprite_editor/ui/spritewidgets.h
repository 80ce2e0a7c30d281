#pragma once

#include <QColor>
#include <QWidget>

namespace spritemason {

class AreaView;
class SpriteProject;

// The owner-drawn controls of the main dialog. Each paints a picture that the
// core draws and hands its mouse and key events to the core; none holds
// state of its own beyond what it shows.

// The sprite area (289 x 289): shows AreaView's picture and routes the mouse
// and the Escape key to it.
class CSpriteAreaView : public QWidget {
    Q_OBJECT
public:
    CSpriteAreaView(AreaView &area, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    AreaView &m_area;
};

// The selected sprite at one pixel per pixel (64 x 64).
class CCurrentSpriteView : public QWidget {
    Q_OBJECT
public:
    CCurrentSpriteView(const SpriteProject &project, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const SpriteProject &m_project;
};

// A palette grid: the working palette, where a click picks a colour for the
// button pressed, or the start-up palette, which only shows.
class CPaletteView : public QWidget {
    Q_OBJECT
public:
    CPaletteView(SpriteProject &project, QWidget *parent = nullptr);
    // The start-up palette view shows StartupPalette and ignores the mouse.
    void setStartupPalette(bool startup) { m_startup = startup; }
    bool isStartupPalette() const { return m_startup; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    SpriteProject &m_project;
    bool m_startup = false;
};

// The colour of one mouse button; a click makes that button the one colour
// picks set and selects its colour.
class CColourSwatch : public QWidget {
    Q_OBJECT
public:
    CColourSwatch(SpriteProject &project, int button, QWidget *parent = nullptr);
    int button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    SpriteProject &m_project;
    int m_button;
};

// One line of text as large as the control allows, with a shadow that a
// press of the left button lifts.
class CBannerText : public QWidget {
    Q_OBJECT
public:
    explicit CBannerText(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    void setShadow(bool shadow);
    bool shadow() const { return m_shadow; }
    QPoint pressedOffset() const { return m_pressedOffset; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_text;
    QColor m_background{0xA0, 0xA0, 0xA0};
    QColor m_textColour{0xFF, 0xFF, 0xFF};
    QColor m_shadowColour{0x00, 0x00, 0x00};
    bool m_shadow = false;
    bool m_savedShadow = false;
    int m_weight = 700;
    QPoint m_pressedOffset{0, 0};
};

} // namespace spritemason
