import { useMemo, type MouseEvent } from 'react';
import Markdown, { type Components } from 'react-markdown';
import rehypeSanitize from 'rehype-sanitize';
import remarkGfm from 'remark-gfm';

import { openUrl } from '../api/shell';

interface HastNode {
  type: string;
  tagName?: string;
  value?: string;
  properties?: Record<string, unknown>;
  children?: HastNode[];
}

function walk(node: HastNode, visit: (n: HastNode) => void) {
  visit(node);
  node.children?.forEach((c) => walk(c, visit));
}

// Raw HTML in an article is shown as the text it is; the sanitizer would otherwise drop it.
function rawAsText() {
  return (tree: HastNode) =>
    walk(tree, (n) => {
      if (n.type === 'raw') n.type = 'text';
    });
}

function textOf(node: HastNode): string {
  if (node.type === 'text') return node.value ?? '';
  return (node.children ?? []).map(textOf).join('');
}

// Heading ids in the usual style ("What it says" → "what-it-says", repeats get "-1", "-2"),
// so that "#" links can reach headings; the sanitizer prefixes them like every id.
function headingIds() {
  return (tree: HastNode) => {
    const seen = new Map<string, number>();
    walk(tree, (n) => {
      if (n.type !== 'element' || !/^h[1-6]$/.test(n.tagName ?? '')) return;
      const props = (n.properties ??= {});
      if (props.id) return;
      const base = textOf(n)
        .trim()
        .toLowerCase()
        .replace(/[^\p{L}\p{M}\p{N}\s_-]/gu, '')
        .replace(/\s/g, '-');
      const count = seen.get(base) ?? 0;
      seen.set(base, count + 1);
      props.id = count === 0 ? base : `${base}-${count}`;
    });
  };
}

export type LinkKind = 'none' | 'anchor' | 'external' | 'slug';

export function linkKind(href: string | undefined): LinkKind {
  if (!href) return 'none';
  if (href.startsWith('#')) return 'anchor';
  if (/^(https?:\/\/|mailto:)/i.test(href)) return 'external';
  return 'slug';
}

// Scrolls the article to the element a "#" link names (ids carry the sanitizer's prefix).
function scrollToFragment(from: HTMLElement, href: string) {
  const root = from.closest('.help4-md');
  let fragment = href.slice(1);
  try {
    fragment = decodeURIComponent(fragment);
  } catch {
    // keep it as written
  }
  if (!root || !fragment) return;
  const withIds = [...root.querySelectorAll<HTMLElement>('[id]')];
  const target =
    withIds.find((el) => el.id === `user-content-${fragment}`) ?? withIds.find((el) => el.id === fragment);
  target?.scrollIntoView?.({ block: 'start' });
}

function makeComponents(onNavigate: (slug: string) => void): Components {
  return {
    a({ node: _node, href, children, ...rest }) {
      const kind = linkKind(href);
      if (kind === 'none' || href === undefined) return <span>{children}</span>;
      if (kind === 'slug') {
        return (
          <button type="button" className="help4-link" onClick={() => onNavigate(href)}>
            {children}
          </button>
        );
      }
      if (kind === 'anchor') {
        const follow = (e: MouseEvent<HTMLAnchorElement>) => {
          e.preventDefault();
          scrollToFragment(e.currentTarget, href);
        };
        return (
          <a {...rest} href={href} onClick={follow}>
            {children}
          </a>
        );
      }
      const open = (e: MouseEvent<HTMLAnchorElement>) => {
        e.preventDefault();
        openUrl(href).catch((err) => console.error('opening a link failed:', err));
      };
      return (
        <a
          {...rest}
          href={href}
          target="_blank"
          rel="noopener noreferrer"
          onClick={open}
          onAuxClick={(e) => e.preventDefault()}
        >
          {children}
        </a>
      );
    },
    // Help never loads anything from the network: an image shows as its alt text.
    img({ alt }) {
      return alt ? <span className="help4-alt">{alt}</span> : null;
    },
    table({ node: _node, children, ...rest }) {
      return (
        <div className="help4-table">
          <table {...rest}>{children}</table>
        </div>
      );
    },
  };
}

export function MarkdownArticle(props: { text: string; onNavigate: (slug: string) => void }) {
  const { onNavigate } = props;
  const components = useMemo(() => makeComponents(onNavigate), [onNavigate]);
  return (
    <div className="help4-md">
      <Markdown
        remarkPlugins={[remarkGfm]}
        remarkRehypeOptions={{ clobberPrefix: '' }}
        rehypePlugins={[rawAsText, headingIds, rehypeSanitize]}
        components={components}
      >
        {props.text}
      </Markdown>
    </div>
  );
}
