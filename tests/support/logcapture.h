#pragma once
// Collects what one logging category says while the capture lives, from any thread, so a test
// can check that a failure leaves its reason in the log. Other categories go on as before.

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class LogCapture {
public:
    explicit LogCapture(const char *category) : m_category(category)
    {
        QMutexLocker lock(&mutex());
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        QMutexLocker lock(&mutex());
        current() = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList messages() const
    {
        QMutexLocker lock(&mutex());
        return m_messages;
    }
    // Whether a message of the category mentions `text`.
    bool mentions(const QString &text) const
    {
        const QStringList all = messages();
        for (const QString &m : all)
            if (m.contains(text))
                return true;
        return false;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        QtMessageHandler previous = nullptr;
        {
            QMutexLocker lock(&mutex());
            LogCapture *self = current();
            if (self && context.category && qstrcmp(context.category, self->m_category) == 0) {
                self->m_messages.append(text);
                return;
            }
            previous = self ? self->m_previous : nullptr;
        }
        if (previous)
            previous(type, context, text);
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static LogCapture *&current()
    {
        static LogCapture *c = nullptr;
        return c;
    }

    const char *m_category;
    QtMessageHandler m_previous = nullptr;
    QStringList m_messages;
};
