#pragma once

#include <QDialog>

namespace platform {

// A screen: fixed client size, caption, the integer Tag through which it reports its
// outcome, and modal showing. Closing a modally shown form ends its modal loop.
class Form : public QDialog
{
    Q_OBJECT
public:
    explicit Form(QWidget* owner = nullptr);

    int Tag = 0;

    void setClientSize(int width, int height);
    // Centres the form on the desktop's available area.
    void centreOnDesktop();

    // Shows the form and runs its own loop until it closes.
    int showModal();

protected:
    void showEvent(QShowEvent* event) override;
    // Escape does not close a screen here; only its buttons and close box do.
    void keyPressEvent(QKeyEvent* event) override;
    // Called each time the form becomes visible.
    virtual void FormShow() {}
};

} // namespace platform
