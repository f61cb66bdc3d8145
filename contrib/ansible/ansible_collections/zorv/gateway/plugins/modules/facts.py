#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function
__metaclass__ = type


DOCUMENTATION = r'''
---
module: facts
short_description: Read a Zorv VoIP gateway's configuration as facts, and back it up
version_added: 1.0.0
description:
  - Reads the whole configuration of a gateway through zorv-cli and returns its model,
    software version, configuration script and named settings as the fact C(zorv_gateway).
    Secrets show as C(<secret>).
  - With I(dest), also keeps the configuration script in a file, secrets included, so that
    it restores the gateway with M(zorv.gateway.config) (I(src)).
options:
  dest:
    description:
      - A file to keep the gateway's configuration script in (mode 0600; its folder is
        created with mode 0700 when missing).
      - The file is rewritten only when the configuration differs from what it holds; the
        comment lines zorv-cli puts at its top (model, version, time of reading) do not
        count. The task then reports a change.
      - In check mode the gateway is read but the file is left as it is.
    type: path
extends_documentation_fragment:
  - zorv.gateway.connection
  - ansible.builtin.action_common_attributes
  - ansible.builtin.action_common_attributes.actiongroups
  - ansible.builtin.action_common_attributes.facts
attributes:
  check_mode:
    support: full
  diff_mode:
    support: none
  facts:
    support: full
  platform:
    platforms: posix
  action_group:
    support: full
    membership:
      - zorv.gateway.gateway
seealso:
  - module: zorv.gateway.config
author:
  - zorv-config developers
'''

EXAMPLES = r'''
- name: Read the gateway
  zorv.gateway.facts:
    target: "{{ zorv_target }}"
    password: "{{ vault_gateway_password }}"

- name: Show its SIP servers
  ansible.builtin.debug:
    msg: "{{ zorv_gateway.settings['sip.server1'] }} {{ zorv_gateway.settings['sip.server2'] }}"

- name: Back up every gateway, one file each
  zorv.gateway.facts:
    target: "{{ zorv_target }}"
    password: "{{ vault_gateway_password }}"
    dest: "{{ playbook_dir }}/backups/{{ inventory_hostname }}.cfg"
'''

RETURN = r'''
ansible_facts:
  description: What the gateway holds.
  returned: success
  type: complex
  contains:
    zorv_gateway:
      description: The gateway's configuration.
      returned: success
      type: complex
      contains:
        target:
          description: The gateway read.
          type: str
          sample: tcp:192.168.10.20:514
        model:
          description: The gateway's model name.
          type: str
        version:
          description: The gateway's software version.
          type: str
        script:
          description: The configuration script the gateway holds, LF line ends, secrets as C(<secret>).
          type: str
        settings:
          description: Every name C(zorv-cli set) takes, with its current value; secrets as C(<secret>).
          type: dict
          sample: {"wan.type": "static", "sip.server1": "10.20.0.5", "sip.password": "<secret>"}
dest:
  description: The file the configuration script is kept in.
  returned: when I(dest) is given
  type: str
seconds:
  description: How long zorv-cli took.
  returned: when zorv-cli reported it
  type: float
rc:
  description: zorv-cli's exit code (5 login or model refused, 6 connection failed or timed out, 1 other errors).
  returned: failed
  type: int
stderr:
  description: What zorv-cli printed on its standard error.
  returned: failed
  type: str
'''

import os
import shutil
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.zorv.gateway.plugins.module_utils.cli import (
    check_target, connection_spec, fail, run)

FACT_KEYS = ('target', 'model', 'version', 'script', 'settings')


def configuration_lines(path):
    """The file's lines after the comment header, or None when there is no file."""
    try:
        with open(path, 'rb') as f:
            lines = f.read().splitlines()
    except (IOError, OSError):
        return None
    start = 0
    while start < len(lines) and lines[start].startswith(b'#'):
        start += 1
    return lines[start:]


def backup_into(module, dest):
    """Reads the gateway into a file beside dest (in check mode, in the module's own
    temporary folder) and keeps it when its configuration differs from dest's.
    Returns (changed, rc, report, stderr)."""
    folder = os.path.dirname(os.path.abspath(dest))
    if module.check_mode:
        folder = module.tmpdir
    elif not os.path.isdir(folder):
        os.makedirs(folder, 0o700)
    # A private folder (mode 0700) on dest's file system: the file zorv-cli writes there is
    # never readable by others and is renamed into place in one step.
    private = tempfile.mkdtemp(prefix='.zorv-', dir=folder)
    fresh = os.path.join(private, 'gateway.cfg')
    try:
        rc, report, stderr = run(module, 'get', ['-o', fresh], [])
        if rc != 0 or report is None or report.get('ok') is False:
            return False, rc, report, stderr
        changed = configuration_lines(fresh) != configuration_lines(dest)
        if changed and not module.check_mode:
            os.chmod(fresh, 0o600)
            os.rename(fresh, dest)
        return changed, rc, report, stderr
    finally:
        shutil.rmtree(private, ignore_errors=True)


def argument_spec():
    arguments = connection_spec()
    arguments.update(dest=dict(type='path'))
    return arguments


def main():
    module = AnsibleModule(argument_spec=argument_spec(), supports_check_mode=True)
    check_target(module)

    dest = module.params['dest']
    changed = False
    if dest:
        changed, rc, report, stderr = backup_into(module, dest)
    else:
        rc, report, stderr = run(module, 'get', [], [])
    if rc != 0 or report is None or report.get('ok') is False:
        fail(module, rc, report, stderr)

    facts = dict((key, report.get(key)) for key in FACT_KEYS)
    facts['target'] = facts['target'] or module.params['target']
    result = dict(changed=changed, ansible_facts=dict(zorv_gateway=facts))
    if dest:
        result['dest'] = dest
    if report.get('seconds') is not None:
        result['seconds'] = report['seconds']
    module.exit_json(**result)


if __name__ == '__main__':
    main()
