const pick = document.getElementById('pair');
const heading = document.getElementById('map-heading');
function show() {
  if (pick.options.length === 0) return;
  const k = Number(pick.value);
  const pair = pick.options[k].text;
  document.querySelectorAll('g.route').forEach(g => {
    g.style.display = g.dataset.pair === pair ? '' : 'none';
  });
  document.querySelectorAll('pre.plan').forEach((p, i) => { p.hidden = i !== k; });
  heading.textContent = heading.dataset.place + ': ' + pair + ' (' + (k + 1) + ' of ' +
      pick.options.length + ')' + heading.dataset.note;
}
pick.addEventListener('change', show);
show();
