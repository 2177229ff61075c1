// The page on which a person confirms a pairing code.

import { html } from './http.mjs';

const STYLE = `
  body { margin: 0; min-height: 100vh; display: grid; place-items: center; text-align: center;
         font: 16px/1.5 system-ui, sans-serif; background: #14161b; color: #e8e6e1 }
  code { font-size: 2rem; letter-spacing: .1em }
  button { font: inherit; padding: .5rem 1.5rem }`;

function escapeHtml(text) {
  return text.replace(/[&<>"']/g, (character) => `&#${character.charCodeAt(0)};`);
}

function page(heading, content, status) {
  return html(`<!doctype html><html lang="en"><title>${heading}</title>
    <link rel="icon" href="data:,"><style>${STYLE}</style>
    <main><h1>${heading}</h1>${content}</main></html>`, status);
}

/** Shows the pairing that the address names. Posting the page's form confirms it. */
export function pairPage({ accounts }, { method, query }) {
  const pairing = accounts.byCode(new URLSearchParams(query).get('code') ?? '');
  if (!pairing) return page('Unknown code', '<p>Start pairing again from the app.</p>', 404);
  if (method === 'POST') accounts.confirm(pairing);

  const device = escapeHtml(pairing.name);
  if (pairing.status === 'paired') return page('Paired', `<p>${device} can now upload.</p>`);
  return page('Pair this device?', `<p>${device}</p><p><code>${pairing.code}</code></p>
    <form method="post"><button>Confirm</button></form>`);
}
