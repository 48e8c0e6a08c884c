"""The README and the pages of docs/: every relative link leads to a file,
and to a heading of it when it names one, and every page of docs/ links
back to the README."""
import os
import re
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
CODE_SPAN = re.compile(r"`[^`]*`")
HEADING = re.compile(r"^#{1,6} (.*)$")


def pages(root):
    docs = os.path.join(root, "docs")
    names = sorted(n for n in os.listdir(docs) if n.endswith(".md"))
    return [os.path.join(root, "README.md")] + [os.path.join(docs, n) for n in names]


def prose_lines(path, code_spans=False):
    """The page's lines outside fenced blocks, with code spans taken out
    unless asked for: an option list such as `[--a] (b)` is no link."""
    fenced = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.lstrip().startswith("```"):
                fenced = not fenced
                continue
            if not fenced:
                yield line if code_spans else CODE_SPAN.sub("", line)


def anchor(heading):
    """A heading's anchor as GitHub makes it."""
    text = CODE_SPAN.sub(lambda m: m.group(0).strip("`"), heading.strip()).lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    seen = {}
    for line in prose_lines(path, code_spans=True):
        m = HEADING.match(line.rstrip("\n"))
        if not m:
            continue
        base = anchor(m.group(1))
        count = seen.get(base, 0)
        seen[base] = count + 1
        yield base if count == 0 else f"{base}-{count}"


def links(path):
    # A link's text may run over a line's end.
    for m in LINK.finditer("".join(prose_lines(path))):
        yield m.group(1)


def broken_links(path):
    """Each relative link of the page that leads nowhere, with why."""
    here = os.path.dirname(path)
    broken = []
    for target in links(path):
        if re.match(r"^[a-z][a-z0-9+.-]*:", target):
            continue  # an address, not a file of the tree
        file_part, _, fragment = target.partition("#")
        linked = os.path.normpath(os.path.join(here, file_part)) if file_part else path
        if not os.path.exists(linked):
            broken.append(f"{target}: no file {os.path.relpath(linked, here)}")
        elif fragment and linked.endswith(".md") and fragment not in set(anchors(linked)):
            broken.append(f"{target}: no heading #{fragment}")
    return broken


def links_to(path, wanted):
    here = os.path.dirname(path)
    return any(
        os.path.normpath(os.path.join(here, t.partition("#")[0])) == wanted
        for t in links(path)
        if t.partition("#")[0]
    )


class DocsLinks(unittest.TestCase):
    def test_every_relative_link_leads_to_a_file_and_heading(self):
        for page in pages(ROOT):
            with self.subTest(page=os.path.relpath(page, ROOT)):
                self.assertEqual(broken_links(page), [])

    def test_every_docs_page_links_back_to_the_readme(self):
        readme = os.path.join(ROOT, "README.md")
        for page in pages(ROOT)[1:]:
            with self.subTest(page=os.path.relpath(page, ROOT)):
                self.assertTrue(links_to(page, readme), "no link to ../README.md")

    def test_the_readme_links_every_docs_page(self):
        readme = os.path.join(ROOT, "README.md")
        for page in pages(ROOT)[1:]:
            with self.subTest(page=os.path.relpath(page, ROOT)):
                self.assertTrue(links_to(readme, page), "the README does not link it")

    def test_a_broken_link_is_found(self):
        cases = [
            ("[gone](docs/missing.md)", ["docs/missing.md: no file docs/missing.md"]),
            ("[gone](docs/page.md#nowhere)", ["docs/page.md#nowhere: no heading #nowhere"]),
            ("[gone](#no-such-heading)", ["#no-such-heading: no heading #no-such-heading"]),
            ("[here](docs/page.md#a-page) [top](#top) `[x](not-a-link)`", []),
        ]
        for text, expected in cases:
            with self.subTest(text=text), tempfile.TemporaryDirectory() as root:
                os.mkdir(os.path.join(root, "docs"))
                with open(os.path.join(root, "docs", "page.md"), "w", encoding="utf-8") as f:
                    f.write("# A `page`\n")
                readme = os.path.join(root, "README.md")
                with open(readme, "w", encoding="utf-8") as f:
                    f.write(f"# Top\n\n{text}\n")
                self.assertEqual(broken_links(readme), expected)


if __name__ == "__main__":
    unittest.main()
