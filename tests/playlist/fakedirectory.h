#pragma once
// A station directory server on 127.0.0.1 for the radio tests: answers each GET by a route
// function, records what was asked (path with query, user agent) and how many requests were
// open at once, and can misbehave: 404, a stall after the headers, a reset in the middle of the
// body, an endless body, a redirect, a late answer.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

namespace orva3::test {

// Only the fields its kind uses matter: body for Ok and Late, location for Redirect, delayMs for
// Late.
struct FakeAnswer {
    enum Kind { Ok, NotFound, StallAfterHeaders, ResetMidBody, Endless, Redirect, Late };
    Kind kind = Ok;
    QByteArray body;
    QByteArray location; // Redirect
    int delayMs = 0;     // Late
};

struct FakeRequest {
    QByteArray target; // "/path?query"
    QByteArray userAgent;
};

class FakeDirectory : public QObject {
public:
    // Called once per connection with the request target; its answer decides the reply.
    std::function<FakeAnswer(const QByteArray &target)> route;
    // In the order in which their headers were complete.
    QList<FakeRequest> requests;
    // Connections accepted and not yet disconnected; peakOpen is the largest value it has reached.
    int open = 0;
    int peakOpen = 0;

    FakeDirectory()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several connections, so all pending ones are taken.
            while (QTcpSocket *s = m_server.nextPendingConnection())
                accept(s);
        });
        // Port 0 lets the system choose a free port, which base() and port() report.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    int port() const { return m_server.serverPort(); }
    QList<QByteArray> targets() const
    {
        QList<QByteArray> out;
        for (const FakeRequest &r : requests)
            out << r.target;
        return out;
    }

private:
    void accept(QTcpSocket *s)
    {
        // Shared by the socket's handlers so that headers split across several reads are joined.
        auto buffer = std::make_shared<QByteArray>();
        ++open;
        peakOpen = qMax(peakOpen, open);
        QObject::connect(s, &QTcpSocket::disconnected, this, [this, s] {
            --open;
            s->deleteLater();
        });
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
            buffer->append(s->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            // Nothing is answered before the blank line ending the headers, and the "answered"
            // property keeps later data on the same socket from drawing a second reply.
            if (end < 0 || s->property("answered").toBool())
                return;
            s->setProperty("answered", true);
            FakeRequest r;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            // The target is the second word of the request line; the user-agent header name is
            // matched in any letter case and its value begins after the 11 characters of
            // "user-agent:".
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            r.target = first.value(1);
            for (const QByteArray &l : lines)
                if (l.toLower().startsWith("user-agent:"))
                    r.userAgent = l.mid(11).trimmed();
            requests << r;
            answer(s, route ? route(r.target) : FakeAnswer{FakeAnswer::NotFound});
        });
    }

    // Every reply asks to close the connection; a negative length leaves out Content-Length, and
    // extra must bring its own CRLF.
    static QByteArray head(const char *status, qint64 length, const QByteArray &extra = {})
    {
        QByteArray h = QByteArray("HTTP/1.1 ") + status + "\r\nConnection: close\r\n" + extra;
        if (length >= 0)
            h += "Content-Length: " + QByteArray::number(length) + "\r\n";
        return h + "\r\n";
    }

    void answer(QTcpSocket *s, const FakeAnswer &a)
    {
        switch (a.kind) {
        case FakeAnswer::Ok:
            s->write(head("200 OK", a.body.size()) + a.body);
            s->disconnectFromHost();
            break;
        case FakeAnswer::NotFound:
            s->write(head("404 Not Found", 9) + "not found");
            s->disconnectFromHost();
            break;
        case FakeAnswer::StallAfterHeaders:
            // 100000 bytes are promised but none are sent, and the socket stays open.
            s->write(head("200 OK", 100000));
            break; // and nothing more
        case FakeAnswer::ResetMidBody:
            // 1000 of the promised 100000 bytes go out, then the connection is aborted after 50
            // ms.
            s->write(head("200 OK", 100000) + QByteArray(1000, 'x'));
            s->flush();
            QTimer::singleShot(50, s, [s] {
                s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                s->abort();
            });
            break;
        case FakeAnswer::Endless: {
            // No length: the body ends when the connection does; chunks as fast as they go.
            s->write(head("200 OK", -1));
            // Counts bytes sent across calls; each completed write queues another 64 KiB chunk
            // while less than 256 KiB waits, until 50 MiB, that is 800 chunks, have gone out.
            auto sent = std::make_shared<qint64>(0);
            const QByteArray chunk(64 * 1024, 'a');
            auto more = [s, sent, chunk] {
                if (*sent < 50ll * 1024 * 1024 && s->bytesToWrite() < 256 * 1024) {
                    s->write(chunk);
                    *sent += chunk.size();
                }
            };
            QObject::connect(s, &QTcpSocket::bytesWritten, s, more);
            more();
            break;
        }
        case FakeAnswer::Redirect:
            s->write(head("302 Found", 0, "Location: " + a.location + "\r\n"));
            s->disconnectFromHost();
            break;
        case FakeAnswer::Late: {
            // The disconnected handler deletes the socket, so the QPointer skips the late write
            // when the client has already gone; the body is copied because a is only a reference.
            QPointer<QTcpSocket> p(s);
            const QByteArray body = a.body;
            QTimer::singleShot(a.delayMs, this, [p, body] {
                if (!p)
                    return;
                p->write(head("200 OK", body.size()) + body);
                p->disconnectFromHost();
            });
            break;
        }
        }
    }

    QTcpServer m_server;
};

} // namespace orva3::test
