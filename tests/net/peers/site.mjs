// What every web server among the peers answers, over HTTP and over a websocket.
import { buffer } from "node:stream/consumers";
import { WebSocketServer } from "ws";

/** What the peers have seen, for tests to ask after: GET /seen?what=... */
const seen = new Set();

/** Notes "NAME open" now, and "NAME gone" when the connection has ended. */
function watch(socket, name) {
  seen.add(`${name} open`);
  socket.on("close", () => seen.add(`${name} gone`));
}

const gathered = [];

const routes = {
  "/seen": ({ query, response }) => response.end(String(seen.has(query.get("what")))),

  "/url": ({ query, body, response }) => {
    try {
      response.end(new URL(body.toString(), query.get("base") || undefined).href);
    } catch {
      response.end("invalid");
    }
  },

  "/echo": ({ request, body, response }) => {
    const fields = Object.entries(request.headers).map(([name, value]) => `${name}: ${value}\n`);
    const head = `${request.method} ${request.url}\n${fields.join("")}\n`;
    response.end(Buffer.concat([Buffer.from(head), body]));
  },

  "/redirect": ({ query, response }) => {
    response.writeHead(Number(query.get("status") ?? 302), { Location: query.get("to") ?? "?" });
    response.end("moved");
  },

  "/bytes": ({ query, response }) => {
    response.writeEarlyHints({ link: "</hint>; rel=preload" });
    response.statusCode = Number(query.get("status") ?? 200);
    response.setHeader("Retry-After", "30");
    if (query.has("streamed")) response.flushHeaders();
    response.end("x".repeat(Number(query.get("count"))));
  },

  // Declares a body, sends its first byte and then stalls or hangs up.
  "/unfinished": ({ query, response }) => {
    const headers = { "Content-Length": query.get("length") ?? 1000 };
    response.writeHead(Number(query.get("status") ?? 200), headers);
    response.write("x", () => query.has("cut") && response.destroy());
  },

  // Sends its headers, then `count` pieces of `piece` bytes, or of one, every `every` milliseconds.
  "/trickle": ({ query, response }) => {
    response.flushHeaders();
    const piece = Buffer.alloc(Number(query.get("piece") ?? 1), "x");
    let left = Number(query.get("count"));
    const timer = setInterval(() => {
      response.write(piece);
      if (--left === 0) response.end();
    }, Number(query.get("every")));
    response.on("close", () => clearInterval(timer));
  },

  // Begins an answer and then sends a byte of one header every `every` milliseconds, never ending
  // the headers.
  "/slow-head": ({ request, query }) => {
    const { socket } = request;
    socket.write("HTTP/1.1 200 OK\r\nX-Slow: ");
    const timer = setInterval(() => socket.write("x"), Number(query.get("every")));
    socket.on("close", () => clearInterval(timer));
  },

  "/silent": ({ request, query }) => watch(request.socket, query.get("name")),

  // Answers nobody until that many requests wait.
  "/gather": ({ query, response }) => {
    if (gathered.push(response) < Number(query.get("count"))) return;
    for (const waiting of gathered.splice(0)) waiting.end("together");
  },
};

const talks = {
  "/greet": (socket, request) => {
    socket.send(`${request.url} ${request.headers.authorization} ${request.headers["user-agent"]}`);
    socket.send(Buffer.from([0, 255]));
    socket.send("in ", { fin: false });
    socket.ping();
    socket.once("pong", () => {
      socket.send("pieces");
      socket.close();
    });
  },
  "/large": (socket, _, query) => socket.send("x".repeat(Number(query.get("count")))),
  "/expel": (socket, request) => {
    socket.close(4401);
    request.socket.end();
  },
  "/vanish": (_, request) => request.socket.end(),
  "/deaf": (socket) => socket.pause(),
  "/listen": (socket, _, query) => {
    socket.on("close", (code) => seen.add(`${query.get("name")} closed ${code}`));
  },
};

const websockets = new WebSocketServer({ noServer: true });

export function serveSite(server) {
  server.on("request", async (request, response) => {
    const { pathname, searchParams: query } = new URL(request.url, "http://peer");
    const body = await buffer(request).catch(() => null);
    if (body) routes[pathname]({ request, query, body, response });
  });

  server.on("upgrade", (request, socket, head) => {
    const { pathname, searchParams: query } = new URL(request.url, "http://peer");
    socket.on("error", () => {});
    if (pathname === "/silent") {
      watch(socket.resume().on("end", socket.destroy), query.get("name"));
    } else if (pathname === "/refuse") {
      socket.end(`HTTP/1.1 ${query.get("status")} No\r\n\r\nThis body ends with the connection.`);
    } else {
      websockets.handleUpgrade(request, socket, head, (websocket) => {
        talks[pathname](websocket.on("error", () => {}), request, query);
      });
    }
  });
  return server;
}
