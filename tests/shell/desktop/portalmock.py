'''A desktop portal offering global shortcuts, for python3-dbusmock.

Sessions and requests are objects of their own; every answer comes as the request's Response
signal after the method has returned, as a real portal sends it. The test steers it through the
interface org.orva3.test.PortalMock on the portal's object:

  SetBindResponse(u)       the code of the next binds' Response (0 granted, 1 cancelled, 2 other)
  SetTrigger(s, s)         for a preferred trigger, the description the desktop answers with
                           ("" leaves the shortcut out: the desktop did not bind it)
  Activate(s)              Activated (and Deactivated) for the shortcut in the session that bound it
  ChangeTrigger(s, s)      the desktop's own settings change a shortcut's description
  Binds() -> aa(sa{sv})    the shortcut lists bound so far, one per BindShortcuts call
  Sessions() -> as         the sessions open now

Parameters: "version" (u), and "once" (b): a second bind in one session fails, as some desktops
have it.
'''

import time

import dbus
import dbus.service
from gi.repository import GLib

from dbusmock import mockobject

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.GlobalShortcuts'
SYSTEM_BUS = False

REQUEST_IFACE = 'org.freedesktop.portal.Request'
SESSION_IFACE = 'org.freedesktop.portal.Session'
CONTROL_IFACE = 'org.orva3.test.PortalMock'


def load(mock, parameters):
    mock.AddProperty(MAIN_IFACE, 'version', dbus.UInt32(parameters.get('version', 1)))
    mock.once = bool(parameters.get('once', False))
    mock.bind_response = 0
    mock.triggers = {}       # preferred trigger -> description ("" = not bound)
    mock.sessions = {}       # session path -> list of (id, props) bound, None before a bind
    mock.binds = []
    mock.serial = 0


def _sender_path(sender):
    return sender[1:].replace('.', '_')


def _request(mock, sender, token):
    mock.serial += 1
    token = token or f'mock{mock.serial}'
    path = f'{MAIN_OBJ}/request/{_sender_path(sender)}/{token}'
    if path in mockobject.objects:
        mockobject.objects[path].remove_from_connection()
        del mockobject.objects[path]
    mock.AddObject(path, REQUEST_IFACE, {}, [('Close', '', '', '')])
    return path


def _respond(path, code, results):
    def emit():
        obj = mockobject.objects.get(path)
        if obj is None:
            return False
        obj.EmitSignal(REQUEST_IFACE, 'Response', 'ua{sv}', [dbus.UInt32(code), results])
        obj.remove_from_connection()
        del mockobject.objects[path]
        return False
    GLib.idle_add(emit)


def _shortcut_list(items):
    return dbus.Array([dbus.Struct((sid, dbus.Dictionary(props, signature='sv')), signature=None)
                       for sid, props in items], signature='(sa{sv})')


@dbus.service.method(MAIN_IFACE, in_signature='a{sv}', out_signature='o', sender_keyword='sender')
def CreateSession(self, options, sender=None):
    path = _request(self, sender, str(options.get('handle_token', '')))
    session = f'{MAIN_OBJ}/session/{_sender_path(sender)}/{options.get("session_handle_token", "s")}'
    if session in self.sessions:
        _respond(path, 2, {})
        return path
    self.sessions[session] = None
    mock = self

    def close(_obj):
        mock.sessions.pop(session, None)
        if session in mockobject.objects:
            mockobject.objects[session].remove_from_connection()
            del mockobject.objects[session]
    self.AddObject(session, SESSION_IFACE, {}, [('Close', '', '', close)])
    _respond(path, 0, {'session_handle': dbus.String(session, variant_level=1)})
    return path


@dbus.service.method(MAIN_IFACE, in_signature='oa(sa{sv})sa{sv}', out_signature='o', sender_keyword='sender')
def BindShortcuts(self, session, shortcuts, parent_window, options, sender=None):
    path = _request(self, sender, str(options.get('handle_token', '')))
    session = str(session)
    self.binds.append([(str(sid), dict(props)) for sid, props in shortcuts])
    if session not in self.sessions or (self.once and self.sessions[session] is not None):
        _respond(path, 2, {})
        return path
    if self.bind_response != 0:
        _respond(path, self.bind_response, {})
        return path
    bound = []
    for sid, props in shortcuts:
        preferred = str(props.get('preferred_trigger', ''))
        description = self.triggers.get(preferred, preferred)
        if description == '':
            continue
        bound.append((str(sid), {'description': dbus.String(props.get('description', '')),
                                 'trigger_description': dbus.String(description)}))
    self.sessions[session] = bound
    _respond(path, 0, {'shortcuts': dbus.Array(_shortcut_list(bound), variant_level=1)})
    return path


@dbus.service.method(MAIN_IFACE, in_signature='oa{sv}', out_signature='o', sender_keyword='sender')
def ListShortcuts(self, session, options, sender=None):
    path = _request(self, sender, str(options.get('handle_token', '')))
    bound = self.sessions.get(str(session))
    if bound is None:
        _respond(path, 2, {})
    else:
        _respond(path, 0, {'shortcuts': dbus.Array(_shortcut_list(bound), variant_level=1)})
    return path


@dbus.service.method(CONTROL_IFACE, in_signature='u', out_signature='')
def SetBindResponse(self, code):
    self.bind_response = int(code)


@dbus.service.method(CONTROL_IFACE, in_signature='ss', out_signature='')
def SetTrigger(self, preferred, description):
    self.triggers[str(preferred)] = str(description)


@dbus.service.method(CONTROL_IFACE, in_signature='s', out_signature='b')
def Activate(self, shortcut):
    for session, bound in self.sessions.items():
        if bound and any(sid == shortcut for sid, _ in bound):
            stamp = dbus.UInt64(int(time.monotonic() * 1000))
            for name in ('Activated', 'Deactivated'):
                self.EmitSignal(MAIN_IFACE, name, 'osta{sv}',
                                [dbus.ObjectPath(session), shortcut, stamp, dbus.Dictionary({}, signature='sv')])
            return True
    return False


@dbus.service.method(CONTROL_IFACE, in_signature='ss', out_signature='')
def ChangeTrigger(self, shortcut, description):
    for session, bound in self.sessions.items():
        if not bound:
            continue
        for sid, props in bound:
            if sid == shortcut:
                props['trigger_description'] = dbus.String(description)
        self.EmitSignal(MAIN_IFACE, 'ShortcutsChanged', 'oa(sa{sv})',
                        [dbus.ObjectPath(session), _shortcut_list(bound)])


@dbus.service.method(CONTROL_IFACE, in_signature='', out_signature='aa(sa{sv})')
def Binds(self):
    return dbus.Array([_shortcut_list(b) for b in self.binds], signature='a(sa{sv})')


@dbus.service.method(CONTROL_IFACE, in_signature='', out_signature='as')
def Sessions(self):
    return dbus.Array(sorted(self.sessions.keys()), signature='s')
