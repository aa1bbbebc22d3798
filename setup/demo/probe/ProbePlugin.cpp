// Writes, one line each, what a person would read on the program's screens: every window that
// shows (object name and title), the text of every message box, each new text of the main
// screen's status label, line markers and database lists, and on the way out every tree node
// with its state image. The log lets scripts check the real binary.
#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QGenericPlugin>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

namespace {

class Probe : public QObject
{
public:
    explicit Probe(const QString& path) : m_file(path)
    {
        m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered);
        // Labels change without an event the filter would see; whenever the loop runs, their
        // new texts are logged, so a driver learns when a run has reached its end message.
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &Probe::pollLabels);
        timer->start(150);
    }

    void pollLabels()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() != QLatin1String("frmquenbyupdate"))
                continue;
            for (const char* name : {"lblstatus", "Label7", "Label8", "Label9", "Label14", "Label16"}) {
                if (auto* label = window->findChild<QLabel*>(QLatin1String(name)))
                    logChange(QLatin1String(name), label->text());
            }
            for (auto* list : window->findChildren<QListWidget*>()) {
                QStringList items;
                for (int i = 0; i < list->count(); ++i)
                    items << (list->item(i)->checkState() == Qt::Checked ? QStringLiteral("[x] ")
                                                                         : QStringLiteral("[ ] ")) +
                                 list->item(i)->text();
                logChange(list->objectName(), items.join(QStringLiteral(", ")));
            }
        }
    }

    // Each change with the time it was seen, so a benchmark can time a run from the log.
    void logChange(const QString& name, const QString& text)
    {
        if (text == m_last.value(name))
            return;
        m_last.insert(name, text);
        write(QStringLiteral("STATUS"), name + QLatin1Char('=') + text + QLatin1Char('\t') + now());
    }

    static QString now() { return QString::number(QDateTime::currentMSecsSinceEpoch()); }

    void write(const QString& kind, const QString& text)
    {
        QString flat = text;
        flat.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        QTextStream(&m_file) << kind << '\t' << flat << '\n';
    }

    // The main screen's labels that carry the end of a run, and each tree node with its state image.
    void dumpWindow(QWidget* window)
    {
        pollLabels();
        write(QStringLiteral("CLOSE"), window->objectName());
        for (auto* tree : window->findChildren<QTreeWidget*>()) {
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* item = tree->topLevelItem(i);
                write(QStringLiteral("NODE"), tree->objectName() + QLatin1Char('\t') +
                                                  item->data(0, Qt::UserRole).toString() + QLatin1Char('\t') +
                                                  item->text(0));
            }
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        // The key that starts an update, once (the event also passes the focus widget's parents).
        if (event->type() == QEvent::KeyPress && widget == QApplication::focusWidget() &&
            widget->window()->objectName() == QLatin1String("frmquenbyupdate")) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                write(QStringLiteral("KEY"), QStringLiteral("Return\t") + now());
        }
        if (!widget->isWindow())
            return false;
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(widget))
                write(QStringLiteral("MESSAGE"), box->text());
            else
                write(QStringLiteral("SHOW"),
                      widget->objectName() + QLatin1Char('\t') + widget->windowTitle() + QLatin1Char('\t') + now());
            // What the other screens say, as the error screen's file name.
            if (widget->objectName() != QLatin1String("frmquenbyupdate")) {
                for (auto* label : widget->findChildren<QLabel*>()) {
                    if (!label->text().trimmed().isEmpty() && !label->objectName().isEmpty())
                        write(QStringLiteral("TEXT"), widget->objectName() + QLatin1Char('\t') + label->objectName() +
                                                          QLatin1Char('=') + label->text());
                }
            }
        } else if (event->type() == QEvent::Close && widget->objectName() == QLatin1String("frmquenbyupdate")) {
            dumpWindow(widget);
        }
        return false;
    }

private:
    QFile m_file;
    QHash<QString, QString> m_last;
};

class ProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "quenbyprobe.json")
public:
    QObject* create(const QString& key, const QString&) override
    {
        if (key.compare(QLatin1String("quenbyprobe"), Qt::CaseInsensitive) != 0)
            return nullptr;
        const QString path = qEnvironmentVariable("QUENBY_PROBE_LOG");
        if (path.isEmpty())
            return nullptr;
        auto* probe = new Probe(path);
        // Installed at once: the first screen shows modally before the main loop starts.
        QCoreApplication::instance()->installEventFilter(probe);
        return probe;
    }
};

} // namespace

#include "ProbePlugin.moc"
