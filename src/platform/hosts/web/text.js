// The issue as text in the side panel, from the same code that reads the articles for the
// screen (the program's quintral_issue_text): the article shown, as a heading and its lines in
// a fixed-width block, line for line, its link words as links (an article's address) and
// buttons (a picture, shown in the reader as a click on the word shows it); the lines the screen
// shows marked, the block following the reader's scroll, and a click on a line scrolling the
// reader there by its own keys; a section's titles as links while its list is shown; the table
// of contents; and a search over every article's lines.
'use strict';

var QuintralText = (function () {
  // The article area and its lines, as the viewer draws them (screen_layout.js).
  var pitch = QuintralScreen.line_pitch;
  var areaTop = QuintralScreen.article_area_top, areaBottom = QuintralScreen.article_area_bottom;

  // contents: contents.js; actions: {showLine(line), clickLink(line), announce(text)}.
  function Text(contents, actions) {
    this.contents = contents;
    this.actions = actions;
    this.articles = null;  // [section][article] -> {lines, faces, links}, from the program
    this.place = null;
    this.view = null;
    this.offset = 0;
    this.shown = null;  // the article whose text is in the panel: {section, article}
    var $ = function (id) { return document.getElementById(id); };
    this.articleText = $('article-text');
    this.heading = $('article-heading');
    this.lines = $('article-lines');
    this.listText = $('list-text');
    this.about = $('about');
    this.listHeading = $('list-heading');
    this.listTitles = $('list-titles');
    this.searchField = $('search-field');
    this.searchCount = $('search-count');
    this.searchResults = $('search-results');
    this.contentsBox = $('contents-box');
    this.buildContents($('contents-list'));
    var self = this;
    this.lines.addEventListener('click', function (event) {
      var button = event.target.closest('button.picture');
      if (button) {
        self.actions.clickLink(Number(button.dataset.line));
        return;
      }
      if (event.target.closest('a')) return;
      var line = event.target.closest('.line');
      if (line && !window.getSelection().toString()) self.actions.showLine(Number(line.dataset.line));
    });
    var timer = 0;
    this.searchField.addEventListener('input', function () {
      clearTimeout(timer);
      timer = setTimeout(function () { self.search(self.searchField.value); }, 120);
    });
  }

  Text.prototype.sectionName = function (s) { return this.contents.sections[s - 1] || 'Section ' + s; };
  Text.prototype.title = function (s, a) { return (this.contents.titles[s - 1] || [])[a - 1] || ''; };

  // The program's reading of every article (issue_text.h).
  Text.prototype.setArticles = function (reading) {
    var articles = [];
    reading.articles.forEach(function (a) {
      (articles[a.section] = articles[a.section] || [])[a.article] = a;
    });
    this.articles = articles;
    this.searchField.disabled = false;
    this.searchField.placeholder = '';
    if (this.searchField.value) this.search(this.searchField.value);
    this.update();
  };

  Text.prototype.article = function (s, a) {
    return this.articles && this.articles[s] ? this.articles[s][a] || null : null;
  };

  // The contents are in the page as it was built, as links to the plain pages (for a visit
  // without JavaScript): they lead to the reader's places instead.
  Text.prototype.buildContents = function (list) {
    list.querySelectorAll('a[data-place]').forEach(function (a) { a.href = '#' + a.dataset.place; });
    // Open beside the screen, collapsed on a phone until opened (nothing follows them).
    this.contentsBox.open = !window.matchMedia('(max-width: 700px)').matches;
  };

  function link(href, text) {
    var item = document.createElement('li');
    var a = document.createElement('a');
    a.href = href;
    a.textContent = text;
    item.appendChild(a);
    return item;
  }

  // --- What the reader shows -------------------------------------------------------------

  Text.prototype.reached = function (place) {
    this.place = place;
    var parts = place.split('/').map(Number);
    if (parts.length > 1) {
      this.offset = 0;
      this.actions.announce('Opened ' + this.title(parts[0], parts[1]) + ', in ' + this.sectionName(parts[0]));
    }
    this.update();
  };

  Text.prototype.viewShown = function (view) {
    this.view = view;
    this.update();
  };

  Text.prototype.viewOffset = function (offset) {
    this.offset = offset;
    this.markShown();
  };

  Text.prototype.ended = function () {
    this.place = null;
    this.view = null;
    this.update();
  };

  // The article's text while the browser shows it (a picture or the quit question over it
  // leaves it there); the section's titles while its list is shown.
  Text.prototype.update = function () {
    var parts = this.place ? this.place.split('/').map(Number) : [];
    var browser = this.view === 'article' || this.view === 'list' || this.view === 'picture' || this.view === 'question';
    var inArticle = browser && parts.length > 1 && this.view !== 'list';
    var inList = browser && parts.length === 1;
    this.articleText.hidden = !inArticle;
    this.listText.hidden = !inList;
    // The same box holds what the issue is while the reader shows neither.
    this.about.hidden = inArticle || inList;
    if (inArticle) this.showArticle(parts[0], parts[1]);
    if (inList) this.showList(parts[0]);
  };

  Text.prototype.showList = function (s) {
    if (this.listHeading.dataset.section === String(s)) return;
    this.listHeading.dataset.section = String(s);
    this.listHeading.textContent = this.sectionName(s);
    this.listTitles.textContent = '';
    for (var a = 1; a <= this.contents.counts[s - 1]; ++a) this.listTitles.appendChild(link('#' + s + '/' + a, this.title(s, a)));
  };

  Text.prototype.showArticle = function (s, a) {
    var article = this.article(s, a);
    if (this.shown && this.shown.section === s && this.shown.article === a && this.shown.read === !!article) {
      this.markShown();
      return;
    }
    this.shown = {section: s, article: a, read: !!article};
    this.heading.textContent = this.sectionName(s) + ': ' + this.title(s, a);
    this.lines.textContent = '';
    this.lines.scrollTop = 0;
    if (!article) return;
    var fragment = document.createDocumentFragment();
    var links = {};
    article.links.forEach(function (run) { (links[run.line] = links[run.line] || []).push(run); });
    for (var n = 1; n <= article.lines.length; ++n) {
      fragment.appendChild(lineElement(article.lines[n - 1], article.faces[n - 1], links[n] || [], n, this));
    }
    this.lines.appendChild(fragment);
    this.markShown();
  };

  // A line as text, its padding left out: link words that lead somewhere as a link (an
  // article) or a button (pictures), other link-face words emphasised.
  function lineElement(text, faces, runs, n, self) {
    var line = document.createElement('span');
    line.className = 'line';
    line.dataset.line = String(n);
    var cells = Array.from(text);
    var end = cells.length;
    while (end > 0 && cells[end - 1] === ' ') --end;
    var at = 0;
    var put = function (to) {
      while (at < Math.min(to, end)) {
        var link = faces && faces[at] === '1';
        var from = at;
        while (at < Math.min(to, end) && (faces && faces[at] === '1') === link) ++at;
        var words = cells.slice(from, at).join('');
        if (link) {
          var em = document.createElement('em');
          em.textContent = words;
          line.appendChild(em);
        } else {
          line.appendChild(document.createTextNode(words));
        }
      }
      at = Math.max(at, to);
    };
    runs.forEach(function (run) {
      put(run.first);
      var words = cells.slice(run.first, run.first + run.length).join('');
      var article = run.to.filter(function (t) { return t.section; })[0];
      var pictures = run.to.filter(function (t) { return t.picture; });
      var element;
      if (article) {
        element = document.createElement('a');
        element.href = '#' + article.section + '/' + article.article;
        element.title = self.title(article.section, article.article);
      } else if (pictures.length) {
        element = document.createElement('button');
        element.type = 'button';
        element.className = 'picture';
        element.dataset.line = String(n);
        element.setAttribute('aria-label', 'Picture: ' + words.trim());
      } else {
        element = document.createElement('em');
      }
      element.textContent = words;
      line.appendChild(element);
      at = run.first + run.length;
    });
    put(end);
    return line;
  }

  // The lines the screen shows: line n's rows from 145 + 15 (n - 1) - v (a row more after a move
  // up).
  Text.prototype.markShown = function () {
    var first = null, last = null;
    var v = this.offset;
    var lines = this.lines.children;
    for (var i = 0; i < lines.length; ++i) {
      var n = i + 1;
      var top = QuintralScreen.first_line_top + pitch * (n - 1) - v;
      var shown = top + pitch > areaTop && top <= areaBottom;
      lines[i].classList.toggle('shown', shown);
      if (shown && first === null) first = lines[i];
      if (shown) last = lines[i];
    }
    if (!first) return;
    // The block follows the reader: it scrolls itself, never the page.
    var box = this.lines;
    if (first.offsetTop - box.offsetTop < box.scrollTop || last.offsetTop - box.offsetTop + last.offsetHeight > box.scrollTop + box.clientHeight)
      box.scrollTop = first.offsetTop - box.offsetTop - 2 * first.offsetHeight;
    var range = (Number(first.dataset.line)) + ' to ' + last.dataset.line + ' of ' + lines.length;
    this.lines.setAttribute('aria-label', 'The article\u2019s lines; the screen shows lines ' + range);
    this.shownRange = range;
  };

  // --- Search ----------------------------------------------------------------------------

  var most = 200;  // results listed at most

  // Every line of every article that holds the words, case-insensitively, each place marked.
  Text.prototype.search = function (query) {
    this.searchResults.textContent = '';
    var words = query.trim().toLowerCase();
    if (!this.articles || words.length < 2) {
      this.searchCount.textContent = words.length === 1 ? 'Type at least two letters' : '';
      return;
    }
    var found = 0, lines = 0;
    var fragment = document.createDocumentFragment();
    for (var s = 1; s < this.articles.length; ++s) {
      for (var a = 1; this.articles[s] && a < this.articles[s].length; ++a) {
        var article = this.articles[s][a];
        if (!article) continue;
        for (var n = 1; n <= article.lines.length; ++n) {
          var text = article.lines[n - 1].replace(/ +$/, '');
          var lower = text.toLowerCase();
          var at = lower.indexOf(words);
          if (at < 0) continue;
          ++lines;
          var places = [];
          for (; at >= 0; at = lower.indexOf(words, at + words.length)) places.push(at);
          found += places.length;
          if (lines <= most) fragment.appendChild(this.result(s, a, n, text, places, words.length));
        }
      }
    }
    this.searchResults.appendChild(fragment);
    this.searchCount.textContent = found === 0 ? 'Not found in the issue' :
        found + (found === 1 ? ' place' : ' places') + ' in ' + lines + (lines === 1 ? ' line' : ' lines') +
        (lines > most ? '; the first ' + most + ' lines are listed' : '');
  };

  Text.prototype.result = function (s, a, n, text, places, length) {
    var item = document.createElement('li');
    var link = document.createElement('a');
    link.href = '#' + s + '/' + a + '/' + n;
    var where = document.createElement('span');
    where.className = 'where';
    where.textContent = this.sectionName(s) + ', ' + this.title(s, a) + ', line ' + n;
    link.appendChild(where);
    var line = document.createElement('span');
    line.className = 'found';
    var from = 0;
    places.forEach(function (at) {
      line.appendChild(document.createTextNode(text.slice(from, at)));
      var mark = document.createElement('mark');
      mark.textContent = text.slice(at, at + length);
      line.appendChild(mark);
      from = at + length;
    });
    line.appendChild(document.createTextNode(text.slice(from)));
    link.appendChild(line);
    item.appendChild(link);
    return item;
  };

  return {Text: Text};
})();
