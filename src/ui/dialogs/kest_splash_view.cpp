/*
 * Shows the splash model as a frameless Qt window and carries mouse and key events back to it. The
 * constructor builds the panel with its logo and labels, then registers observers that copy
 * colours, geometry, visibility and focus requests from the model to the widgets. Input never
 * hides the widget directly: it calls the model's handlers, the model changes its own visibility,
 * and the form observer follows.
 */
#include "ui/dialogs/kest_splash_view.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <functional>

#include "core/program.h"
#include "ui/qt/key_map.h"

namespace kest::ui {

namespace {

// The panel reports a released mouse button over itself; the labels and the logo on it keep
// their own mouse events.
class Panel : public QFrame {
 public:
  Panel(QWidget* parent, std::function<void(QMouseEvent*)> on_release)
      : QFrame(parent), on_release_(std::move(on_release)) {}

 protected:
  // Accepting the press keeps Qt from passing it on to the window under the panel.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    if (on_release_) on_release_(event);
  }

 private:
  std::function<void(QMouseEvent*)> on_release_;
};

// The labels and the logo take their own clicks: only a click on the bare panel closes the
// window.
QLabel* Keep(QLabel* label, const char* name) {
  label->setObjectName(QString::fromLatin1(name));
  // Qt hands a mouse event that a label ignores to its parent, here the panel, whose release
  // handler would close the window.
  label->setAttribute(Qt::WA_NoMousePropagation);
  return label;
}

}  // namespace

QPixmap KestSplashView::Logo(int size) {
  QPixmap pixmap(size, size);
  // A new pixmap has undefined contents; the fill keeps the corners outside the rounded square
  // clear.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  QLinearGradient sky(0, 0, 0, s);
  sky.setColorAt(0, QColor(40, 110, 200));
  sky.setColorAt(1, QColor(0, 40, 120));
  p.setBrush(sky);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);

  // Two arrows chasing each other round: libraries kept in step.
  QPen arc(QColor(255, 255, 255), s * 0.07, Qt::SolidLine, Qt::RoundCap);
  p.setPen(arc);
  p.setBrush(Qt::NoBrush);
  const QRectF ring(s * 0.18, s * 0.18, s * 0.64, s * 0.64);
  // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The first
  // arc runs from 20 to 160 degrees over the top and the second from 200 to 340 along the bottom,
  // which leaves a gap of 40 degrees on each side for the arrow heads.
  p.drawArc(ring, 20 * 16, 140 * 16);
  p.drawArc(ring, 200 * 16, 140 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255));
  const auto arrow_head = [&](QPointF tip, QPointF back, QPointF side) {
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(back);
    head.lineTo(side);
    head.closeSubpath();
    p.drawPath(head);
  };
  // The second head is the first turned half a circle about the centre, so each coordinate is 1
  // minus its partner: the tip (0.12, 0.44) becomes (0.88, 0.56). Change both together.
  arrow_head({s * 0.12, s * 0.44}, {s * 0.04, s * 0.30}, {s * 0.24, s * 0.32});
  arrow_head({s * 0.88, s * 0.56}, {s * 0.96, s * 0.70}, {s * 0.76, s * 0.68});

  // A kestrel's wing over the letter K.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  // A size in pixels ties the letter to the pixmap, where a point size would vary with the
  // screen's resolution.
  font.setPixelSize(int(s * 0.42));
  p.setFont(font);
  p.setPen(QColor(255, 255, 255));
  p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("K"));
  p.setPen(QPen(QColor(255, 200, 60), s * 0.04, Qt::SolidLine, Qt::RoundCap));
  QPainterPath wing;
  wing.moveTo(s * 0.30, s * 0.30);
  wing.quadTo(s * 0.50, s * 0.18, s * 0.72, s * 0.26);
  p.drawPath(wing);
  return pixmap;
}

KestSplashView::KestSplashView(Program& program, QWidget* main_window)
    // Not in the taskbar; a platform that shows no windows would only warn that it cannot raise
    // the tool window that such a window is.
    : QWidget(nullptr, (qt::ShowsWindows() ? Qt::Tool : Qt::Window) | Qt::FramelessWindowHint),
      program_(program),
      main_window_(main_window) {
  setObjectName(QStringLiteral("KestSplash"));
  setFocusPolicy(Qt::StrongFocus);
  KestSplash& m = program_.KestSplash;
  qt::Bindings& b = bindings_;

  auto* panel = new Panel(this, [&m](QMouseEvent* e) {
    m.KestSplashFrame_MouseUp(qt::MouseButtonOf(e->button()), qt::ShiftMaskOf(e->modifiers()),
                              float(qt::PixelsToTwips(int(e->position().x()))),
                              float(qt::PixelsToTwips(int(e->position().y()))));
  });
  panel->setObjectName(QStringLiteral("KestSplashFrame"));
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);
  b.Observe(m.KestSplashFrame, [&m, panel] {
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, qt::ToQColor(m.KestSplashFrame.BackColor()));
    panel->setPalette(palette);
    // A child widget does not fill its own background by default; without this the palette colour
    // set above would not show.
    panel->setAutoFillBackground(true);
    panel->setGeometry(qt::ToPixels(m.KestSplashFrame.Geometry()));
  });

  auto* logo = Keep(new QLabel(panel), "KestLogo");
  b.Observe(m.KestLogo, [&m, logo] {
    const QRect r = qt::ToPixels(m.KestLogo.Geometry());
    logo->setGeometry(r);
    // The shorter side sets the size, so the logo stays square and fits whatever rectangle the
    // model gives.
    logo->setPixmap(Logo(std::min(r.width(), r.height())));
    logo->setVisible(m.KestLogo.Visible());
  });

  QLabel* product = Keep(b.Label(m.ProductName, panel), "ProductName");
  QFont product_font = font();
  product_font.setPointSize(13);
  product_font.setBold(true);
  product->setFont(product_font);
  product->setWordWrap(true);
  product->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  QLabel* version = Keep(b.Label(m.KestVersion, panel), "KestVersion");
  version->setAlignment(Qt::AlignRight | Qt::AlignTop);

  QLabel* notice = Keep(b.Label(m.LabelNotice, panel), "LabelNotice");
  QFont small = font();
  small.setPointSize(7);
  notice->setFont(small);
  notice->setWordWrap(true);
  notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  QLabel* status = Keep(b.Label(m.LabelStatus, panel, true), "LabelStatus");
  status->setAlignment(Qt::AlignCenter);
  status->setFrameShape(QFrame::Panel);
  status->setFrameShadow(QFrame::Sunken);

  bindings_.ObserveForm(m, [this, &m] {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, qt::ToQColor(m.BackColor()));
    setPalette(palette);
    setAutoFillBackground(true);
    const Control::Rect& g = m.Geometry();
    // The size is set before the window is placed, and the window is placed before it is shown, so
    // it does not appear in one spot and then jump.
    setFixedSize(qt::TwipsToPixels(g.width), qt::TwipsToPixels(g.height));
    setEnabled(m.Enabled());
    if (m.Visible() && !isVisible()) {
      // The splash comes before the main window, centred on the screen; the About box over
      // the main window.
      qt::PlaceOver(this, main_window_.data());
    }
    setVisible(m.Visible());
    modal_.Follow(m);
    // This observer also runs for changes that have nothing to do with focus. Comparing the
    // counter with the last value seen serves a request once, and a request made while the window
    // is hidden is noted but not acted on.
    if (m.FocusRequests() != focus_requests_seen_) {
      focus_requests_seen_ = m.FocusRequests();
      if (isVisible()) {
        qt::BringToFront(this);
        setFocus();
      }
    }
  });
  m.OnShowModal([this, &m] { modal_.Run(this, m); });
}

KestSplashView::~KestSplashView() = default;

void KestSplashView::keyPressEvent(QKeyEvent* event) {
  KestSplash& m = program_.KestSplash;
  const std::int16_t ascii = qt::KeyAsciiOf(*event);
  // A key without a character, or any key while KeyPreview is off, gets Qt's default handling
  // instead.
  if (m.KeyPreview && ascii != 0) {
    m.Form_KeyPress(ascii);
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace kest::ui
