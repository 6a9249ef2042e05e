// The post-test window's picture: the Fagan nomogram of its numbers, drawn
// to the widget's size, or a sentence when there is nothing to draw.
#pragma once

#include <QWidget>

#include <optional>

#include "kelvara/ui/NomogramPicture.h"

namespace kelvara::ui {

class NomogramView : public QWidget {
    Q_OBJECT

  public:
    explicit NomogramView(QWidget* parent = nullptr);

    // What to draw; nothing shows `emptyText` instead.
    void SetContent(const std::optional<NomogramContent>& content, const QString& emptyText);
    const std::optional<NomogramContent>& Content() const { return content_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<NomogramContent> content_;
    QString emptyText_;
};

}  // namespace kelvara::ui
