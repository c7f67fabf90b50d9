// The page around the reader: the canvas fitted to the window, the text panel that is the text
// screen, the start on a first click or key (browsers play sound only after one), the issue
// archive fetched into the in-memory file system, and the address that names the article read.
//
// The address: ?nosound and ?setup give the program its words NOSOUND and SETUP; ?trace writes
// the platform's trace to trace.txt in the in-memory folder; #S/A opens article A of section S
// once the intro is over.
'use strict';

(function () {
  var params = new URLSearchParams(location.search);
  var sound = !params.has('nosound');
  var words = ['quintral'];
  if (params.has('trace')) words.push('--trace', 'trace.txt');
  if (params.has('setup')) words.push('SETUP');
  if (params.has('nosound')) words.push('NOSOUND');

  var canvas = document.getElementById('screen');
  var stage = document.getElementById('stage');
  var reader = document.getElementById('reader');
  var header = document.querySelector('header');
  var text = document.getElementById('text');
  var statusLine = document.getElementById('status');
  var startButton = document.getElementById('start');
  var fullscreenButton = document.getElementById('fullscreen');
  var contents = window.quintralContents;

  // What the page is doing, for the people and the tests that watch it.
  var page = window.quintral = {state: 'loading', status: null};
  function setState(state, message) {
    page.state = state;
    statusLine.textContent = message;
  }

  // --- The text screen ---------------------------------------------------------------------

  var clearScreen = '\x1b[H\x1b[2J';
  function print(line) {
    var at = line.lastIndexOf(clearScreen);
    if (at >= 0) {
      text.textContent = '';
      line = line.slice(at + clearScreen.length);
      if (line === '') return;
    }
    text.textContent += line + '\n';
  }

  // --- The canvas --------------------------------------------------------------------------

  // The largest whole scale of the 640x480 picture that fits (320x200 fills the same 4:3
  // area), or a smooth fit below 1x; on a narrow screen the canvas takes the whole width and
  // the text panel goes below it.
  var panelWidth = 300;
  function fit() {
    var full = document.fullscreenElement === stage;
    var width = document.documentElement.clientWidth;
    var height = window.innerHeight;
    var narrow = !full && width < 640 + panelWidth + 24;
    reader.classList.toggle('narrow', narrow);
    if (!full) {
      height -= header.offsetHeight + (narrow ? 0 : 8);
      if (!narrow) width -= panelWidth + 24;
    }
    var scale = Math.min(width / 640, height / 480);
    var smooth = scale < 1;
    if (!smooth) scale = Math.floor(scale);
    canvas.style.width = 640 * scale + 'px';
    canvas.style.height = 480 * scale + 'px';
    canvas.classList.toggle('smooth', smooth);
    stage.style.width = full ? '100vw' : '';
    stage.style.height = full ? '100vh' : '';
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  fit();

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(function () {});
  }
  fullscreenButton.addEventListener('click', toggleFullscreen);
  // The right button is the reader's.
  canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });

  // --- The address -------------------------------------------------------------------------

  var shownAddress = location.hash;
  var articleAddress = /^#\d+\/\d+$/;
  function follow(fragment) {
    if (!articleAddress.test(fragment)) return;
    Module.ccall('quintral_follow_link', 'number', ['string'], [fragment]);
  }
  window.addEventListener('hashchange', function () {
    if (page.state === 'running' && location.hash !== shownAddress) {
      shownAddress = location.hash;
      follow(location.hash);
    }
  });

  // The article being read is the last one whose working file the reader made: the address
  // shows it, without a new entry in the history.
  function watchArticles(fs) {
    var articles = {};
    contents.entries.forEach(function (names, s) {
      names.forEach(function (name, a) { articles[name.toLowerCase()] = '#' + (s + 1) + '/' + (a + 1); });
    });
    var open = fs.open;
    var created = 64;  // O_CREAT
    fs.open = function (path, flags) {
      var stream = open.apply(this, arguments);
      if (typeof flags === 'number' && (flags & created) !== 0) {
        var address = articles[String(path).split('/').pop().toLowerCase()];
        if (address && address !== shownAddress) {
          shownAddress = address;
          history.replaceState(null, '', location.pathname + location.search + address);
        }
      }
      return stream;
    };
  }

  // --- The run -----------------------------------------------------------------------------

  window.Module = {
    canvas: canvas,
    print: print,
    printErr: print,
    toggleFullscreen: toggleFullscreen,
    onVideoMode: function (graphics) { canvas.classList.toggle('graphics', graphics); },
    onRuntimeInitialized: null,
  };
  var runtime = new Promise(function (resolve) { window.Module.onRuntimeInitialized = resolve; });

  var archive = fetch('quintra2.dat').then(function (response) {
    if (!response.ok) throw new Error('quintra2.dat: ' + response.status + ' ' + response.statusText);
    return response.arrayBuffer();
  });

  function callMain(args) {
    var pointers = args.map(function (word) {
      var size = Module.lengthBytesUTF8(word) + 1;
      var at = Module._malloc(size);
      Module.stringToUTF8(word, at, size);
      return at;
    });
    var argv = Module._malloc(4 * (pointers.length + 1));
    pointers.forEach(function (at, i) { Module.HEAP32[(argv >> 2) + i] = at; });
    Module.HEAP32[(argv >> 2) + pointers.length] = 0;
    return Promise.resolve(Module.ccall('main', 'number', ['number', 'number'],
                                        [pointers.length, argv], {async: true}));
  }

  function start(data) {
    if (page.state !== 'ready') return;
    if (sound) {
      // Made in the gesture, so that the browser lets it play.
      try {
        Module.audioContext = new AudioContext();
        Module.audioContext.resume();
      } catch (e) {
        Module.audioContext = null;
      }
    }
    startButton.hidden = true;
    window.removeEventListener('keydown', onStartKey, true);
    Module.FS.writeFile('quintra2.dat', new Uint8Array(data));
    watchArticles(Module.FS);
    setState('running', sound ? 'Reading, with music' : 'Reading, without music');
    // The article of the address is opened by the keys a reader would type, as --open does.
    var args = articleAddress.test(location.hash) ?
        words.slice(0, 1).concat(['--open', location.hash.slice(1)], words.slice(1)) : words;
    callMain(args).then(function (status) {
      page.status = status;
      setState('ended', 'The reader has ended' + (status ? ' with status ' + status : '') +
               '. Reload the page to read again.');
    }, function (error) {
      page.status = -1;
      print('quintral: ' + error);
      setState('ended', 'The reader stopped on an error.');
    });
  }

  var loaded = null;
  function onStartKey(event) {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    event.preventDefault();
    start(loaded);
  }

  Promise.all([archive, runtime]).then(function (results) {
    loaded = results[0];
    setState('ready', 'Click the picture or press a key to start');
    startButton.hidden = false;
    startButton.addEventListener('click', function () { start(loaded); }, {once: true});
    window.addEventListener('keydown', onStartKey, true);
  }, function (error) {
    setState('failed', 'The issue could not be loaded: ' + error.message);
  });
})();
