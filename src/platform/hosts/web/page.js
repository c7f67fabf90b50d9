// The page around the reader: the cover (the issue's title picture, what it is, how to read it,
// and the two ways to start), the download with its progress, the reader's run in a WebAssembly
// instance of its own (a new one to read again, without a reload), the status line, and the
// text screen: on the screen while the reader shows it, and kept in the side panel; the issue as
// text beside the screen (text.js), read by an instance of the program of its own; "Skip the
// intro"; the reader's pointer left out of the picture after a touch; the focus given to the
// screen when a link of the panel opens an article; and the service worker that keeps the page's
// files for a visit offline (service_worker.js). A polite live region speaks only at the start,
// when the page is ready and when an article opens (an alert says a failure); the download's
// progress is a <progress>, read when asked for.
//
// The address: ?nosound starts without music, ?setup with the sound set-up menu (the program's
// words NOSOUND and SETUP); ?trace writes the platform's trace to trace.txt in the in-memory
// folder; #S/A, #S and #S/A/L name a place of the issue (address.js).
'use strict';

(function () {
  var params = new URLSearchParams(location.search);
  var setup = params.has('setup');

  var $ = function (id) { return document.getElementById(id); };
  var parts = {stageColumn: $('stage-column'), stage: $('stage'), screen: $('screen'), cover: $('cover')};
  var statusLine = $('status');
  var text = $('text');
  var stageText = $('stage-text');
  var startPanel = $('start');
  var progress = $('progress');
  var withMusic = $('with-music');
  var withoutMusic = $('without-music');
  var problem = $('problem');
  var retry = $('retry');
  var retryOrRead = $('retry-or-read');
  var endPanel = $('end');
  var caption = $('caption');
  var again = $('again');
  var muteButton = $('mute');
  var volume = $('volume');

  var layout = new QuintralLayout.Layout(parts);
  var audio = new QuintralAudio.Player();
  var address = new QuintralAddress.Address(window.quintralContents, say);
  var announcer = $('announce');
  var issueText = new QuintralText.Text(window.quintralContents, {
    // A line of the text clicked: the reader scrolls it into view by its own keys; while it
    // cannot (it is not running, or keys are still being taken), the line's address is followed.
    showLine: function (line) {
      if (page.state === 'running' && page.host && page.host.showLine(line)) return;
      if (issueText.shown) location.hash = '#' + issueText.shown.section + '/' + issueText.shown.article + '/' + line;
    },
    clickLink: function (line) {
      if (page.state === 'running' && page.host) page.host.clickLink(line);
    },
    announce: announce,
  });
  var keyBar = new QuintralKeys.KeyBar($('keybar'), $('keys-toggle'), screenKey, skipIntro);
  var skipPanel = $('skip');

  // What the page is doing, for the people and the tests that watch it.
  var page = window.quintral = {
    state: 'loading', status: null, view: null, music: false, module: null, host: null,
    frame: layout.frame, layout: layout, audio: audio, text: issueText, offset: null,
  };
  function setState(state, message) {
    page.state = state;
    say(message);
  }
  function say(message) {
    statusLine.textContent = message;
  }
  // The few things said aloud: the status line is not a live region.
  function announce(words) {
    announcer.textContent = words;
  }

  // --- The text screen -------------------------------------------------------------------

  var clearScreen = '\x1b[H\x1b[2J';
  function print(line) {
    var shown = text.textContent;
    var at = line.lastIndexOf(clearScreen);
    if (at >= 0) {
      shown = '';
      line = line.slice(at + clearScreen.length);
    }
    if (at < 0 || line !== '') shown += line + '\n';
    text.textContent = stageText.textContent = shown;
  }

  // --- The download ----------------------------------------------------------------------

  var total = Number(progress.dataset.bytes) || 0;
  var received = 0;
  function counted(bytes) {
    received += bytes;
    if (total > 0) progress.value = Math.min(1, received / total);
    if (page.state === 'loading') {
      say('Loading the issue: ' + Math.min(100, Math.round(100 * received / total)) + ' % of ' +
          (total / 1e6).toFixed(1) + ' MB');
      progress.setAttribute('aria-valuetext', statusLine.textContent.replace('Loading the issue: ', ''));
    }
  }

  // The response, its bytes counted as they come.
  function fetchCounted(url) {
    return fetch(url, {priority: 'low'}).then(function (response) {
      if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
      if (!response.body || !window.TransformStream) return response;
      var counter = new TransformStream({
        transform: function (chunk, controller) {
          counted(chunk.byteLength);
          controller.enqueue(chunk);
        },
      });
      return new Response(response.body.pipeThrough(counter), {headers: response.headers});
    });
  }

  var loaded = null;  // {wasm: WebAssembly.Module, archive: ArrayBuffer}
  function load() {
    received = 0;
    problem.hidden = true;
    retryOrRead.hidden = true;
    setState('loading', 'Loading the issue');
    announce('Loading the issue');
    if (typeof WebAssembly !== 'object') {
      return Promise.reject(new Error('this browser cannot run WebAssembly, which every current browser can'));
    }
    // Compiled while it downloads, beside the archive and the script.
    var wasm = fetchCounted('quintral.wasm').then(function (response) {
      var type = response.headers.get('Content-Type') || '';
      if (WebAssembly.compileStreaming && type.indexOf('application/wasm') === 0)
        return WebAssembly.compileStreaming(response);
      return response.arrayBuffer().then(function (bytes) { return WebAssembly.compile(bytes); });
    });
    var archive = fetchCounted('quintra2.dat').then(function (response) { return response.arrayBuffer(); });
    return Promise.all([wasm, archive]).then(function (results) {
      if (typeof createQuintral !== 'function') throw new Error('quintral.js could not be loaded');
      loaded = {wasm: results[0], archive: results[1]};
    });
  }

  // The issue's text, from the program's own reading of the archive (issue_text.h), by an
  // instance that never runs; it is let go once the text is read.
  function readIssueText() {
    createQuintral({
      print: function () {}, printErr: function () {},
      instantiateWasm: function (imports, receive) {
        WebAssembly.instantiate(loaded.wasm, imports).then(function (instance) { receive(instance, loaded.wasm); });
        return {};
      },
    }).then(function (module) {
      var bytes = new Uint8Array(loaded.archive);
      var at = module._malloc(bytes.length);
      module.HEAPU8.set(bytes, at);
      var json = module.UTF8ToString(module._quintral_issue_text(at, bytes.length));
      module._free(at);
      var reading = JSON.parse(json);
      reading.problems.forEach(function (p) { console.warn('The issue\'s text: ' + p); });
      issueText.setArticles(reading);
    }).catch(function (error) { console.warn('The issue\'s text could not be read: ' + error); });
  }

  function ready() {
    readIssueText();
    progress.value = 1;
    progress.hidden = true;
    withMusic.disabled = withoutMusic.disabled = false;
    if (page.state === 'waiting') return run();
    setState('ready', setup ? 'Ready: the sound set-up comes first' : 'Ready: read with music or without');
    announce(statusLine.textContent);
  }

  // The reason, and a way on: the cover again, with a button that tries once more.
  function failed(error) {
    setState('failed', 'The issue could not be loaded');
    startPanel.hidden = false;
    parts.cover.hidden = false;
    parts.screen.hidden = true;
    withMusic.disabled = withoutMusic.disabled = true;
    problem.textContent = 'The issue could not be loaded: ' + error.message + '.';
    problem.hidden = false;
    retryOrRead.hidden = false;
  }

  retry.addEventListener('click', function () {
    progress.hidden = false;
    load().then(ready, failed);
  });

  // --- The run -------------------------------------------------------------------------------

  var music = !params.has('nosound');

  // The gesture that starts the reader only starts it: the reader gets no key or click of it.
  function start(sound) {
    music = sound;
    if (music || setup) audio.open();  // in the gesture, so that the browser lets it play
    startPanel.hidden = true;
    parts.cover.hidden = true;
    parts.screen.hidden = false;
    keyBar.setRunning(true);
    layout.fit();
    parts.screen.focus();
    if (loaded) run();
    else setState('waiting', 'Starting as soon as the issue has loaded');
  }
  withMusic.addEventListener('click', function () { start(true); });
  withoutMusic.addEventListener('click', function () { start(false); });
  again.addEventListener('click', function () {
    endPanel.hidden = true;
    start(music);
  });

  function words() {
    var list = ['quintral'];
    if (params.has('trace')) list.push('--trace', 'trace.txt');
    if (setup) list.push('SETUP');
    else if (!music) list.push('NOSOUND');
    return list;
  }

  function run() {
    text.textContent = '';
    stageText.textContent = '';
    stageText.hidden = false;
    layout.clear();
    page.music = false;
    page.view = null;
    page.pointerDrawn = true;
    setState('running', setup ? 'Sound set-up: choose on the screen with the number keys'
                              : music ? 'Starting, with music' : 'Starting, without music');
    announce(statusLine.textContent);
    intro(true);
    audio.onplay = function () {
      page.music = true;
      musicControls();
    };
    createQuintral({
      canvas: parts.screen,
      print: print,
      printErr: print,
      audio: (music || setup) ? audio : null,
      toggleFullscreen: function () { layout.toggleFullScreen(); },
      onFrame: function (image, withoutPointer) { layout.show(image, withoutPointer); },
      onVideoMode: videoMode,
      onReaderView: function (view) {
        page.view = view;
        if (view !== 'text' && view !== 'graphics') intro(false);
        issueText.viewShown(view);
        screenLabel();
      },
      onPlace: function (place) {
        address.reached(place);
        issueText.reached(place);
        screenLabel();
      },
      onViewOffset: function (offset) {
        page.offset = offset;
        issueText.viewOffset(offset);
        screenLabel();
      },
      instantiateWasm: function (imports, receive) {
        WebAssembly.instantiate(loaded.wasm, imports).then(function (instance) {
          receive(instance, loaded.wasm);
        }, ended);
        return {};
      },
    }).then(function (module) {
      page.module = module;
      module.FS.writeFile('quintra2.dat', new Uint8Array(loaded.archive));
      page.host = hostOf(module);
      watchWorkingFiles(module, page.host);
      var status = callMain(module, words());
      address.attach(page.host);
      return status;
    }).then(ended, ended);
  }

  function callMain(module, args) {
    var pointers = args.map(function (word) {
      var size = module.lengthBytesUTF8(word) + 1;
      var at = module._malloc(size);
      module.stringToUTF8(word, at, size);
      return at;
    });
    var argv = module._malloc(4 * (pointers.length + 1));
    pointers.forEach(function (at, i) { module.HEAP32[(argv >> 2) + i] = at; });
    module.HEAP32[(argv >> 2) + pointers.length] = 0;
    return Promise.resolve(module.ccall('main', 'number', ['number', 'number'],
                                        [pointers.length, argv], {async: true}));
  }

  // The web host's calls for the page. They are made while the program sleeps in a wait of its
  // own, so straight to its exports (ccall would take them for a part of that wait).
  function hostOf(module) {
    function withText(text, call) {
      var size = module.lengthBytesUTF8(text) + 1;
      var at = module._malloc(size);
      module.stringToUTF8(text, at, size);
      try {
        return call(at);
      } finally {
        module._free(at);
      }
    }
    return {
      placeOf: function (hash) {
        return withText(hash, function (at) { return module.UTF8ToString(module._quintral_place_of(at)); });
      },
      follow: function (hash) { return withText(hash, module._quintral_follow_link); },
      fileMade: function (name) { withText(name, module._quintral_file_made); },
      showLine: function (line) { return module._quintral_show_line(line) === 1; },
      clickLink: function (line) { return module._quintral_click_link(line) === 1; },
      pointerDrawn: function (drawn) { module._quintral_pointer_drawn(drawn ? 1 : 0); },
      skipIntro: function () { return module._quintral_skip_intro() === 1; },
      screenKey: function (code, key, down) {
        withText(code, function (c) { withText(key, function (k) { module._quintral_screen_key(c, k, down ? 1 : 0); }); });
      },
    };
  }

  // The program's working files live in the instance's in-memory folder: the host hears of each
  // one made, to know the article opened.
  function watchWorkingFiles(module, host) {
    var fs = module.FS;
    var open = fs.open;
    var created = 64;  // O_CREAT
    fs.open = function (path, flags) {
      var stream = open.apply(this, arguments);
      if (typeof flags === 'number' && (flags & created) !== 0) host.fileMade(String(path).split('/').pop());
      return stream;
    };
  }

  function videoMode(graphics) {
    parts.screen.classList.toggle('graphics', graphics);
    stageText.hidden = graphics;
    if (!graphics) layout.clear();
    else if (page.state === 'running') musicControls();
  }

  // The status says what is true: music playing, none, or muted.
  function musicControls() {
    muteButton.disabled = !page.music;
    volume.disabled = !page.music;
    if (page.state !== 'running') return;
    say(page.music ? 'Reading, with music' + (audio.muted ? ' (muted)' : '') : 'Reading, without music');
  }

  // The canvas's label names what it shows.
  var screenLabels = {
    text: 'the text screen', graphics: 'the intro', question: 'the question whether to quit', picture: 'a linked picture',
  };
  function screenLabel() {
    var what = screenLabels[page.view] || 'the reader';
    var place = address.place ? address.place.split('/').map(Number) : [];
    if ((page.view === 'article' || page.view === 'list') && place.length) {
      what = place.length > 1 ? issueText.title(place[0], place[1]) + ', in ' + issueText.sectionName(place[0]) +
                                (issueText.shownRange ? ', lines ' + issueText.shownRange : '')
                              : 'the list of ' + issueText.sectionName(place[0]);
    }
    parts.screen.setAttribute('aria-label', 'The reader\'s screen, showing ' + what + ': it takes the keys while it has the focus');
  }

  function ended(result) {
    if (page.state === 'ended') return;
    intro(false);
    keyBar.setRunning(false);
    address.detach();
    issueText.ended();
    audio.close();
    page.status = typeof result === 'number' ? result : -1;
    if (typeof result !== 'number') print('quintral: ' + result);
    parts.screen.classList.remove('graphics');
    stageText.hidden = true;
    caption.textContent = text.textContent.trim().split('\n').pop() || '';
    endPanel.hidden = false;
    muteButton.disabled = true;
    volume.disabled = true;
    setState('ended', page.status === 0 ? 'The reader has ended' :
             page.status > 0 ? 'The reader has ended with status ' + page.status : 'The reader stopped on an error');
    again.focus();
  }

  // --- The page's controls -------------------------------------------------------------------

  function screenKey(code, key, down) {
    if (page.state === 'running' && page.host) page.host.screenKey(code, key, down);
  }

  // "Skip the intro", offered while it runs, over the screen and on the key bar: the page types
  // its keys for the reader until the reader's screens are up, as for an address.
  function intro(running) {
    skipPanel.hidden = !running;
    keyBar.setIntro(running);
  }
  function skipIntro() {
    if (page.state === 'running' && page.host) page.host.skipIntro();
    intro(false);
    parts.screen.focus({preventScroll: true});
  }
  $('skip-intro').addEventListener('click', skipIntro);
  // The button lies over the screen: the mouse over it is not the reader's.
  ['mousemove', 'mousedown', 'mouseup'].forEach(function (type) {
    skipPanel.addEventListener(type, function (event) { event.stopPropagation(); });
  });

  // The reader's pointer on the picture: left out after a finger touches the screen, back once
  // a mouse moves.
  function pointerDrawn(drawn) {
    if (page.pointerDrawn === drawn || page.state !== 'running' || !page.host) return;
    page.pointerDrawn = drawn;
    page.host.pointerDrawn(drawn);
  }
  parts.screen.addEventListener('pointerdown', function (event) {
    if (event.pointerType !== 'mouse') pointerDrawn(false);
  });
  window.addEventListener('pointermove', function (event) {
    if (event.pointerType === 'mouse') pointerDrawn(true);
  });

  muteButton.addEventListener('click', function () {
    audio.setMuted(!audio.muted);
    muteButton.setAttribute('aria-pressed', audio.muted ? 'true' : 'false');
    musicControls();
  });
  // The page's volume is the visitor's, kept by the browser between visits; where it keeps
  // nothing (storage refused, as some private windows do), the slider starts where the page puts it.
  var volumeKept = 'quintral.volume';
  try {
    var kept = window.localStorage.getItem(volumeKept);
    if (kept !== null && /^(100|[1-9]?[0-9])$/.test(kept)) volume.value = kept;
  } catch (refused) { /* nothing kept */ }
  volume.addEventListener('input', function () {
    audio.setVolume(volume.value / 100);
    try { window.localStorage.setItem(volumeKept, String(volume.value)); } catch (refused) { /* not kept */ }
  });
  audio.setVolume(volume.value / 100);
  $('fullscreen').addEventListener('click', function () { layout.toggleFullScreen(); });
  // Where the browser has no full screen for the page (a phone's may not), no button for it.
  $('fullscreen').hidden = !document.fullscreenEnabled;
  // The right button is the reader's; a finger on the screen gives it the keys, as a click does.
  parts.screen.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  parts.screen.addEventListener('touchstart', function () { parts.screen.focus({preventScroll: true}); }, {passive: true});

  // --- The cover -----------------------------------------------------------------------------

  if (setup) {
    withMusic.textContent = 'Start the sound set-up';
    withoutMusic.hidden = true;
  }
  // A link of the page to a place (the panel's text, a list, the contents, a search result)
  // gives the screen the focus, so that the reader's keys go on working; one to the address the
  // page is at already (a search result clicked again) follows it again: the reader may have
  // moved on since.
  document.addEventListener('click', function (event) {
    var a = event.target.closest && event.target.closest('a[href^="#"]');
    if (!a) return;
    if (page.state === 'running') parts.screen.focus({preventScroll: true});
    if (a.getAttribute('href') !== location.hash) return;
    event.preventDefault();
    address.followed = null;
    address.changed();
  });

  // The plain web pages, where make web put them beside the page.
  fetch('text/index.html', {method: 'HEAD'}).then(function (response) {
    if (!response.ok) throw new Error(String(response.status));
  }).catch(function () {
    $('edition').hidden = true;
    document.querySelectorAll('a[href="text/index.html"]').forEach(function (a) { a.replaceWith(a.textContent); });
  });

  // The download waits for the cover: a slow link shows the picture first.
  function afterCover(then) {
    if (parts.cover.complete) then();
    else {
      parts.cover.addEventListener('load', then, {once: true});
      parts.cover.addEventListener('error', then, {once: true});
    }
  }
  afterCover(function () { load().then(ready, failed); });

  // The page's files kept for the next visit and for one offline, once the page has loaded.
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('service_worker.js').catch(function (error) {
        console.info('The page is not kept for offline reading: ' + error.message);
      });
    });
  }
})();
