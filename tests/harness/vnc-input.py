#!/usr/bin/env python3
# Keeps one VNC connection to the test compositor open and sends the input the
# Wayland tests ask for: while it is open the seat has a keyboard and a pointer.
# Reads commands from FIFO, one a line: "ID ping", "ID keydown KEY", "ID keyup KEY",
# "ID tap KEY" (down and up back to back), "ID move X Y", "ID down BUTTON",
# "ID up BUTTON"; prints "done ID" once each is sent. Disconnects and exits 0 when the writer closes the FIFO; any failure ends it
# with a message and a non-zero status.
#   vnc-input.py SOCKET FIFO
import sys

from vncdotool import api


def main():
    socket_path, fifo_path = sys.argv[1:3]
    # No request may hang: a server that stops answering fails the command.
    client = api.connect(socket_path, timeout=120)
    try:
        with open(fifo_path, encoding="utf-8") as commands:
            for line in commands:
                words = line.split()
                ident, verb, args = words[0], words[1], words[2:]
                if verb == "ping":
                    client.pause(0)
                elif verb == "keydown":
                    client.keyDown(args[0])
                elif verb == "keyup":
                    client.keyUp(args[0])
                elif verb == "tap":
                    client.keyPress(args[0])
                elif verb == "move":
                    client.mouseMove(int(args[0]), int(args[1]))
                elif verb == "down":
                    client.mouseDown(int(args[0]))
                elif verb == "up":
                    client.mouseUp(int(args[0]))
                else:
                    raise ValueError("unknown command: " + line.strip())
                print("done", ident, flush=True)
    finally:
        client.disconnect()
        api.shutdown()


if __name__ == "__main__":
    main()
