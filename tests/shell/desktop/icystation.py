#!/usr/bin/python3
"""A small internet radio station for the tests: plays an MP3 file round and round at its own
bit rate (as a real station does), with ICY metadata every METAINT bytes whose StreamTitle takes
the next of the given titles every EVERY seconds (the last one stays).

    icystation.py FILE.mp3 KBPS EVERY TITLE [TITLE ...]

The titles change from the first connection on. Prints the port it listens on (127.0.0.1) as its first line, then one line per connection.
"""
import http.server
import socketserver
import sys
import time

METAINT = 8192


def meta_block(title):
    text = ("StreamTitle='%s';StreamUrl='';" % title).encode("utf-8")
    blocks = (len(text) + 15) // 16
    return bytes([blocks]) + text.ljust(blocks * 16, b"\0")


class Station(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        server = self.server
        if server.started is None:  # the titles change from the first listener's arrival
            server.started = time.monotonic()
        print("connection", flush=True)
        self.send_response(200)
        self.send_header("Content-Type", "audio/mpeg")
        self.send_header("icy-name", "Test Station")
        self.send_header("icy-genre", "Test")
        self.send_header("icy-br", str(server.kbps))
        wants_meta = self.headers.get("Icy-MetaData") == "1"
        if wants_meta:
            self.send_header("icy-metaint", str(METAINT))
        self.end_headers()
        rate = server.kbps * 1000 / 8  # bytes a second
        sent = 0
        start = time.monotonic()
        pos = 0
        body = server.body
        try:
            while True:
                chunk = bytearray()
                while len(chunk) < METAINT:  # round and round: the file's start follows its end
                    take = body[pos:pos + METAINT - len(chunk)]
                    chunk += take
                    pos = (pos + len(take)) % len(body)
                self.wfile.write(chunk)
                if wants_meta:
                    self.wfile.write(meta_block(server.title()))
                self.wfile.flush()
                sent += len(chunk)
                # Two seconds ahead at most, as a station's burst on connect.
                ahead = sent / rate - (time.monotonic() - start)
                if ahead > 2:
                    time.sleep(ahead - 2)
        except (BrokenPipeError, ConnectionResetError):
            return


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def title(self):
        step = int((time.monotonic() - self.started) / self.every)
        return self.titles[min(step, len(self.titles) - 1)]


def main():
    path, kbps, every, titles = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4:]
    server = Server(("127.0.0.1", 0), Station)
    with open(path, "rb") as f:
        server.body = f.read()
    server.kbps = kbps
    server.every = every
    server.titles = titles
    server.started = None
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
