// Connection of a dashboard page to the main program: one WebSocket on the loopback address, the
// per-run token from the page address, and a quiet reconnect whenever the program restarts the server.
(function (global) {
  'use strict';

  var params = new URLSearchParams(global.location.search);
  var token = params.get('token') || '';
  var port = params.get('port') || '6161';
  var handlers = {};
  var socket = null;
  var retryMs = 500;
  var onState = function () {};

  function connect() {
    socket = new WebSocket('ws://127.0.0.1:' + port + '/?token=' + encodeURIComponent(token));
    socket.onopen = function () { retryMs = 500; onState(true); };
    socket.onclose = function () {
      onState(false);
      setTimeout(connect, retryMs);
      retryMs = Math.min(retryMs * 2, 5000);
    };
    socket.onerror = function () { /* the close event follows */ };
    socket.onmessage = function (event) {
      var message;
      try { message = JSON.parse(event.data); } catch (e) { return; }
      if (!message || typeof message.cmd !== 'string') return;
      var handler = handlers[message.cmd];
      if (handler) handler(message);
    };
  }

  global.Bridge = {
    on: function (cmd, handler) { handlers[cmd] = handler; return this; },
    onState: function (handler) { onState = handler; return this; },
    send: function (message) {
      if (socket && socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify(message));
    },
    start: connect,
    language: params.get('lang') || ''
  };
})(window);
