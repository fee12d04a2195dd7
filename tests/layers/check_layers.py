#!/usr/bin/python3
"""Checks the build's layers from the CMake file API (codemodel v2).

Fails on
  - an #include of a header under src/ whose target the including target neither is nor links
    (directly or through the libraries it links);
  - a link edge from a target of src/ to a target of a higher layer (src/CMakeLists.txt names
    the layers, lowest first, and the targets in each);
  - a target built from src/ that sits in no layer, or a layer naming a target that does not
    exist;
  - a header under src/ that no target lists among its sources (its owner is unknown).

Usage: check_layers.py SOURCE_DIR BUILD_DIR LAYERS_FILE
The build folder's reply is read when there is one; a build folder configured only once has
none yet (CMake reads the query before the configure that writes it), and the script then
configures a copy of the tree into a temporary folder for its own reply.
"""

import glob
import json
import os
import re
import subprocess
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cc', '.cpp')


def read_reply(build_dir):
    reply = os.path.join(build_dir, '.cmake', 'api', 'v1', 'reply')
    indexes = sorted(glob.glob(os.path.join(reply, 'index-*.json')))
    if not indexes:
        return None
    with open(indexes[-1]) as f:
        index = json.load(f)
    codemodel = next((o for o in index['objects'] if o['kind'] == 'codemodel'), None)
    if codemodel is None:
        return None
    with open(os.path.join(reply, codemodel['jsonFile'])) as f:
        model = json.load(f)
    targets = {}
    for entry in model['configurations'][0]['targets']:
        with open(os.path.join(reply, entry['jsonFile'])) as f:
            target = json.load(f)
        targets[target['id']] = target
    return targets


def fresh_reply(source_dir):
    with tempfile.TemporaryDirectory(prefix='orva3-layers-') as folder:
        query = os.path.join(folder, '.cmake', 'api', 'v1', 'query')
        os.makedirs(query)
        open(os.path.join(query, 'codemodel-v2'), 'w').close()
        subprocess.run(['cmake', '-S', source_dir, '-B', folder, '-G', 'Ninja'], check=True,
                       stdout=subprocess.DEVNULL)
        return read_reply(folder)


def read_layers(path):
    """Lines "layer: target target ..." lowest first, then "except file|header|reason" lines
    -> ({target: (rank, layer)}, {(file, header): reason})."""
    layers, exceptions = {}, {}
    rank = 0
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith('except '):
                path, header, reason = line[len('except '):].split('|', 2)
                exceptions[(path, header)] = reason
            elif line:
                name, _, members = line.partition(':')
                for target in members.split():
                    layers[target] = (rank, name.strip())
                rank += 1
    return layers, exceptions


def link_edges(target, by_id):
    """The targets `target` links, directly or through others (the codemodel lists them all),
    with the file and line of the target_link_libraries call that brings each in."""
    graph = target.get('backtraceGraph', {})
    edges = {}
    for dep in target.get('dependencies', []):
        node = dep.get('backtrace')
        if node is None:
            continue
        node = graph['nodes'][node]
        if 'command' not in node or graph['commands'][node['command']] != 'target_link_libraries':
            continue  # build order only (add_dependencies, autogen)
        # The call in the subsystem's CMakeLists.txt, not the line inside a helper function.
        while graph['files'][node['file']].startswith('cmake/') and 'parent' in node:
            node = graph['nodes'][node['parent']]
        where = '%s:%d' % (graph['files'][node['file']], node.get('line', 0))
        edges[by_id[dep['id']]['name']] = where
    return edges


def own_sources(target):
    return [s['path'] for s in target.get('sources', [])
            if not s.get('isGenerated') and not os.path.isabs(s['path'])]


def includes(source_dir, path):
    with open(os.path.join(source_dir, path), encoding='utf-8', errors='replace') as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1), match.group(2)


def resolve(source_dir, including, kind, name):
    """The included file relative to source_dir, or None when it is not the project's."""
    candidates = [os.path.join('src', name), os.path.join('include', name)]
    if kind == '"':
        candidates.insert(0, os.path.join(os.path.dirname(including), name))
    for candidate in candidates:
        candidate = os.path.normpath(candidate)
        if os.path.isfile(os.path.join(source_dir, candidate)):
            return candidate
    return None


def check(source_dir, targets, layers, exceptions):
    by_id = targets
    by_name = {t['name']: t for t in targets.values()}
    problems = []

    owners = {}
    for target in targets.values():
        for path in own_sources(target):
            owners.setdefault(path, set()).add(target['name'])

    links = {t['name']: link_edges(t, by_id) for t in targets.values()}

    # Layers: every target of src/ sits in one, and links nothing above its own.
    for target in targets.values():
        name, folder = target['name'], target['paths']['source']
        if target['type'] == 'UTILITY' or not own_sources(target):
            continue
        if not (folder == 'src' or folder.startswith('src/')):
            continue
        if name not in layers:
            problems.append('%s (%s) sits in no layer: add it to a layer in src/CMakeLists.txt'
                            % (name, folder))
            continue
        rank, layer = layers[name]
        for dep, where in sorted(links[name].items()):
            # Reported where it is made: an edge another linked target brings in is its edge.
            through = any(dep in links[other] for other in links[name])
            if dep in layers and layers[dep][0] > rank and not through:
                problems.append('%s: %s (layer %s) links %s (layer %s, above it)'
                                % (where, name, layer, dep, layers[dep][1]))
    for name in sorted(set(layers) - set(by_name)):
        problems.append('src/CMakeLists.txt puts %s in layer %s, but there is no such target'
                        % (name, layers[name][1]))

    # Includes: the header's target is the including target or one it links.
    unowned = set()
    excused = set()
    for target in sorted(targets.values(), key=lambda t: t['name']):
        name = target['name']
        reach = {name} | set(links[name])
        for path in own_sources(target):
            if not path.endswith(SOURCE_SUFFIXES):
                continue
            for line, kind, included in includes(source_dir, path):
                header = resolve(source_dir, path, kind, included)
                if header is None or not header.startswith('src/'):
                    continue
                if header not in owners:
                    unowned.add(header)
                    continue
                if not owners[header] & reach:
                    if (path, included) in exceptions:
                        excused.add((path, included))
                        continue
                    problems.append('%s:%d: #include "%s": %s does not link %s'
                                    % (path, line, included, name,
                                       ' or '.join(sorted(owners[header]))))
    for path, included in sorted(set(exceptions) - excused):
        problems.append('src/CMakeLists.txt excuses %s including "%s", which is no longer a problem:'
                        ' remove the exception' % (path, included))
    for header in sorted(unowned):
        problems.append('%s is included but no target lists it among its sources' % header)
    return problems


def main():
    source_dir, build_dir, layers_file = sys.argv[1:4]
    targets = read_reply(build_dir) or fresh_reply(source_dir)
    layers, exceptions = read_layers(layers_file)
    problems = check(source_dir, targets, layers, exceptions)
    for problem in problems:
        print(problem)
    if problems:
        print('%d layer problem(s)' % len(problems))
        return 1
    print('layers: every include is linked, no link goes up')
    for (path, included), reason in sorted(exceptions.items()):
        print('  excused: %s includes "%s" (%s)' % (path, included, reason))
    return 0


if __name__ == '__main__':
    sys.exit(main())
