// The page's address and history: #S/A for an article, #S for a section's list (#S/A/L for a
// line of an article). Each place the reader reaches is an entry of its own in the history;
// Back and Forward, an address typed by hand and the address the page opens with bring the
// reader there by the keys a reader would type (the host's follow). An address that names
// nothing in the issue leaves the reader where it is, and the address shows that place again;
// it is never set to a place the reader did not reach.
'use strict';

var QuintralAddress = (function () {
  // contents: the table of contents (contents.js); say(text): a line for the status.
  function Address(contents, say) {
    this.contents = contents;
    this.say = say;
    this.host = null;      // the running reader's host: placeOf(hash), follow(hash)
    this.place = null;     // the place the reader is at, as the host reported it ("3/2", "3")
    this.followed = null;  // the address last followed or shown
    var self = this;
    var changed = function () { self.changed(); };
    window.addEventListener('hashchange', changed);
    window.addEventListener('popstate', changed);
  }

  // The reader runs: the page's address is followed once it starts.
  Address.prototype.attach = function (host) {
    this.host = host;
    this.place = null;
    this.followed = null;
    this.changed();
  };

  Address.prototype.detach = function () {
    this.host = null;
  };

  // "S", "S/A" or "S/A/L" for an address that names a place of the issue, a section of one
  // article as that article; '' otherwise.
  Address.prototype.placeOf = function (hash) {
    return this.host && hash.length > 1 ? this.host.placeOf(hash) : '';
  };

  Address.prototype.changed = function () {
    if (!this.host || location.hash === this.followed) return;
    this.followed = location.hash;
    if (location.hash === '' || location.hash === '#') return;
    var place = this.placeOf(location.hash);
    if (!place) {
      this.say(decodeURIComponent(location.hash) + ' names no article or list of this issue' +
               (this.place ? '; the reader stays at ' + this.place : ''));
      this.show(this.place, false);
      return;
    }
    if (place === this.place) return;
    if (this.host.follow(location.hash) === 2) this.say('The reader goes to ' + place + ' once it is back in the browser');
  };

  // The host reports a place the reader reached.
  Address.prototype.reached = function (place) {
    this.place = place;
    document.title = this.title(place);
    // A line's address stays while its article is the one reached.
    var named = this.placeOf(location.hash);
    if (named === place || named.indexOf(place + '/') === 0 && place.indexOf('/') > 0) return;
    // The address the page came with, when it names nothing, gives way to the first place.
    this.show(place, !!named);
  };

  Address.prototype.show = function (place, newEntry) {
    var url = location.pathname + location.search + (place ? '#' + place : '');
    if (newEntry) history.pushState(null, '', url);
    else history.replaceState(null, '', url);
    this.followed = location.hash;
  };

  // The tab's title names what is read.
  Address.prototype.title = function (place) {
    var parts = place.split('/');
    var section = this.contents.titles[parts[0] - 1] || [];
    var name = parts.length > 1 ? section[parts[1] - 1] : (this.contents.sections || [])[parts[0] - 1];
    return (name ? name + ' \u2014 ' : '') + this.contents.title;
  };

  return {Address: Address};
})();
