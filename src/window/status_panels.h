#pragma once

#include <QWidget>

class QLabel;

// The five-panel status bar: hint, red, green, blue, coordinates.
class StatusPanels : public QWidget {
    Q_OBJECT
public:
    static constexpr int PanelCount = 5;
    static constexpr int Height = 19;

    explicit StatusPanels(QWidget *parent = nullptr);

    QString text(int panel) const;
    void setText(int panel, const QString &text);
    int panelWidth(int panel) const;
    // Width of panel 0; the three colour panels keep 50 each and the last takes the rest.
    void setFirstPanelWidth(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutPanels();

    QLabel *m_panels[PanelCount];
    int m_firstWidth = 384;
};
