/*
 * Holds the page's half of the bridge as one JavaScript text. Calls leave through invoke, which
 * builds a JSON body, posts it to the message handler and has decode unpack the answer; events
 * come in through __emitBatch, which passes each name and payload to deliver. The pending count
 * and the idle list tie invoke to beforeClose, so that closing can wait for running calls. Link
 * clicks, dialogs and notifications are built on the same invoke, and the ready command is posted
 * last, when all of them are installed.
 */
#include "shell/bridge_script.h"

namespace lumra::shell {

// In the script, a call is counted only after its body is built, so arguments that cannot be
// serialised reject without touching pending. settle runs before decode, because decode throws on
// an error envelope and the count would otherwise stay up. With answer false,
// {"ok":true,"value":5} gives null instead of 5; with "tail" it gives the last 512 characters,
// here the whole text. Errors are parsed and thrown in both cases. toBase64 works in pieces of
// 32768 bytes because a function call takes a limited number of arguments: 100000 bytes make four
// pieces, joined before btoa so that padding comes only at the end.
const std::string& bridge_script() {
  // Built on the first call. The raw string ends at its JS delimiter, so the script must not
  // contain that sequence. Order matters inside: pending and idle get their values when execution
  // reaches them, so the first invoke, the notification permission query, has to stay below them.
  // A second run, or a page without the message handler, returns before anything is replaced.
  // deliver walks a copy of the listeners, so one may unlisten during an event, though a listener
  // removed that way still gets the current event; an exception in one is logged and the rest
  // still run.
  static const std::string script = R"JS(
(function () {
  "use strict";
  if (window.__LUMRA_IPC__) return;
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.lumraIpc;
  if (!handler) return;

  // A caller that does not read the answer is not made to wait for its
  // parse: every success envelope begins with "ok" (envelope.cpp). One
  // that reads only the answer's end (a stored record's updated_at) gets
  // its last characters, unparsed.
  var TAIL_CHARS = 512;
  function decode(text, unread, tail) {
    if ((unread || tail) && text.lastIndexOf('{"ok":true', 0) === 0) return tail ? text.slice(-TAIL_CHARS) : null;
    var env = JSON.parse(text);
    if (env.ok) {
      if (typeof env.bytes === "string") {
        var bin = atob(env.bytes);
        var out = new Uint8Array(bin.length);
        for (var i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
        return out;
      }
      return env.value === undefined ? null : env.value;
    }
    throw env.error;
  }

  // A byte buffer travels as Base64 in place of the argument object.
  function toBase64(buffer) {
    var bytes = buffer instanceof ArrayBuffer ? new Uint8Array(buffer)
      : new Uint8Array(buffer.buffer, buffer.byteOffset, buffer.byteLength);
    var parts = [];
    for (var i = 0; i < bytes.length; i += 0x8000)
      parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000)));
    return btoa(parts.join(""));
  }

  function invoke(cmd, args, options) {
    // Arguments written as a Blob of JSON text are read first, then sent like text.
    if (options && typeof Blob !== "undefined" && options.argsJson instanceof Blob)
      return options.argsJson.text().then(function (text) {
        return invoke(cmd, args, { answer: options.answer, argsJson: text });
      });
    var unread = !!options && options.answer === false;
    var tail = !!options && options.answer === "tail";
    var body;
    try {
      if (args instanceof ArrayBuffer || ArrayBuffer.isView(args))
        body = JSON.stringify({ cmd: String(cmd), bytes: toBase64(args) });
      // Arguments the caller wrote as JSON text itself travel as they stand.
      else if (options && typeof options.argsJson === "string")
        body = '{"cmd":' + JSON.stringify(String(cmd)) + ',"args":' + options.argsJson + "}";
      else
        body = JSON.stringify({ cmd: String(cmd), args: args === undefined || args === null ? {} : args });
    } catch (e) {
      return Promise.reject(String(e && e.message ? e.message : e));
    }
    pending++;
    var settle = function () { if (--pending === 0) idle.splice(0).forEach(function (f) { f(); }); };
    return handler.postMessage(body).then(function (text) { settle(); return decode(text, unread, tail); },
                                          function (err) { settle(); throw err; });
  }

  // Closing the window: the page's save-on-hide handlers get the events a
  // browser sends on leaving, and the shell waits (at most 2 s) until the
  // calls they started have been answered.
  var pending = 0;
  var idle = [];
  function beforeClose() {
    try { window.dispatchEvent(new Event("beforeunload")); } catch (e) {}
    try { window.dispatchEvent(new PageTransitionEvent("pagehide", { persisted: false })); } catch (e) {}
    return new Promise(function (resolve) {
      if (pending === 0) return resolve(true);
      idle.push(function () { resolve(true); });
      setTimeout(function () { resolve(false); }, 2000);
    });
  }

  var listeners = new Map();
  var nextId = 1;

  function unlisten(event, id) {
    var set = listeners.get(event);
    if (set) set.delete(id);
  }

  function listen(event, fn) {
    var id = nextId++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, fn);
    return Promise.resolve(function () { unlisten(event, id); });
  }

  function deliver(name, payload) {
    var set = listeners.get(name);
    if (!set) return;
    Array.from(set.entries()).forEach(function (entry) {
      try {
        entry[1]({ event: name, id: entry[0], payload: payload });
      } catch (e) {
        console.error("event listener for " + name + " failed:", e);
      }
    });
  }

  function emitBatch(text) {
    var batch = JSON.parse(text);
    for (var i = 0; i < batch.length; i++) deliver(batch[i][0], batch[i][1]);
  }

  Object.defineProperty(window, "__LUMRA_IPC__", {
    value: Object.freeze({ invoke: invoke, listen: listen, unlisten: unlisten, __emitBatch: emitBatch,
                           __beforeClose: beforeClose }),
    writable: false, configurable: false, enumerable: false
  });

  // Plugin 1, shell: a link with target "_blank" to a web or mail address
  // opens in the system's handler instead of the webview.
  function onClick(e) {
    var start = e.target && e.target.closest ? e.target : null;
    var a = start ? start.closest("a") : null;
    if (!a) return;
    var href = a.href;
    if (!href || a.target !== "_blank") return;
    if (!/^(https?:\/\/|mailto:)/i.test(href)) return;
    e.preventDefault();
    invoke("plugin:shell|open", { path: href }).catch(function (err) { console.error(err); });
  }
  function attachClicks() { document.body && document.body.addEventListener("click", onClick); }
  if (document.readyState === "interactive" || document.readyState === "complete") attachClicks();
  else document.addEventListener("DOMContentLoaded", attachClicks);

  // Plugin 2, dialog: alert shows a native message and returns at once;
  // confirm answers a promise of the user's choice.
  window.alert = function (message) {
    invoke("plugin:dialog|message", { message: String(message) }).catch(function () {});
  };
  window.confirm = function (message) {
    return invoke("plugin:dialog|confirm", { message: String(message) });
  };

  // Plugin 5, notification: the web Notification API on the native one.
  var permission = "default";
  invoke("plugin:notification|is_permission_granted", {}).then(function (granted) {
    if (granted === true) permission = "granted";
    else if (granted === false) permission = "denied";
  }, function () {});
  function Notification(title, options) {
    var opts = Object.assign({}, options || {});
    opts.title = String(title);
    invoke("plugin:notification|notify", { options: opts }).catch(function (err) { console.error(err); });
  }
  Object.defineProperty(Notification, "permission", { get: function () { return permission; } });
  Notification.requestPermission = function () {
    return invoke("plugin:notification|request_permission", {}).then(function (answer) {
      permission = answer === "prompt" || answer === "prompt-with-rationale" ? "default" : answer;
      return permission;
    });
  };
  Object.defineProperty(window, "Notification", { value: Notification, writable: false, configurable: true });

  invoke("__lumra_bridge_ready", {}).catch(function () {});
})();
)JS";
  // The string is a function-local static, so the reference stays valid until the program's static
  // objects are destroyed, and callers share one copy.
  return script;
}

}  // namespace lumra::shell
